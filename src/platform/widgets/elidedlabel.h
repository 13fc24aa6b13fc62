#pragma once

#include <QLabel>

// A one-line label that gives way in a narrow window: text that does not fit is cut short with
// "…", the whole text shows in a tooltip, and text() (and so the accessible name made from it)
// stays whole. Plain text only.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // What the label draws in its present width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
