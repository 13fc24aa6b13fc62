#pragma once

#include <QLabel>

// The strip of a banner picture above the pages. The picture keeps its shape: it is scaled down
// in proportion to fit the strip's width and a height cap, never enlarged, and centred; the strip
// is as high as the picture is drawn. A wide window thus shows a wide picture at the cap, with
// room beside it, and a window narrower than the picture shows it across the whole width, lower.
// The window gives the width and the picture then gives the height: the strip asks for no width
// of its own. UI thread.
class BannerStrip : public QLabel {
    Q_OBJECT

public:
    explicit BannerStrip(QWidget *parent = nullptr);

    // Fits the label's movie, whose pictures are `pictureSize`, at most `heightCap` pixels high,
    // at this width and every later one. No movie or an empty size: the strip is 0 high.
    void fitPicture(QSize pictureSize, int heightCap);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the picture goes at the present width; empty when there is none to draw.
    QRect pictureRect() const;

    QSize m_picture;
    int m_heightCap = 0;
};
