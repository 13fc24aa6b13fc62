#pragma once

// A read-only picture that fills its area, with a zoom track bar under it and a hand cursor: the
// picture of the opening advert, which the user clicks to follow the advert. UI thread only.

#include <QPixmap>
#include <QWidget>

class QSlider;

class ZoomPicture : public QWidget {
    Q_OBJECT

public:
    explicit ZoomPicture(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }
    // Percent of the size that fits the area; 100 unless the user moved the track bar.
    int zoom() const;
    QSlider *zoomTrackBar() const { return m_zoom; }

Q_SIGNALS:
    // A left click on the picture area (also when it shows no picture yet).
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect pictureArea() const;

    QPixmap m_picture;
    QSlider *m_zoom; // child
    bool m_pressed = false;
};
