#pragma once

// The client's visual style "Zircon": Fusion underneath, with our palette and style sheet.

#include <QProxyStyle>

class QApplication;

class ZirconStyle : public QProxyStyle {
    Q_OBJECT

public:
    ZirconStyle();

    // The style's name, as the program names it.
    static QString styleName();
    // Colours that our own painted controls (the page tabs) share with the style.
    static QColor tabColor();
    static QColor selectedTabColor();
    static QColor hotTabColor();
    static QColor accentColor();

    void polish(QPalette &palette) override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr, QStyleHintReturn *returnData = nullptr) const override;
};

// Installs the style, its palette and style sheet on the application. False when Fusion, which
// it builds on, is missing; the application then keeps its default look.
bool applyZirconStyle(QApplication &app);
