#pragma once

// Helpers shared by the controls tests: measurements rely on one known font, loaded from the file
// so that the system's font configuration cannot change a pixel.

#include <QFont>
#include <QImage>
#include <QObject>
#include <QRect>

#include <functional>
#include <memory>

// DejaVu Sans at the given pixel size.
QFont testFont(int pixelSize);

// The bounding box of the pixels of an image that satisfy a predicate; empty when none does.
QRect boundingBoxOf(const QImage &image, const std::function<bool(QRgb)> &matches);

bool isRed(QRgb pixel);
// Dark pixels: text in the palette's default text colour.
bool isDark(QRgb pixel);

// Every test object of the executable, run one after another by main.cpp.
std::unique_ptr<QObject> makeColorTabsTest();
std::unique_ptr<QObject> makeMarqueeTest();
