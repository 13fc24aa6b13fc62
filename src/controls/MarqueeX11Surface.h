#pragma once

// Puts a marquee's frames straight into its own native X11 window, from whichever thread steps.
//
// Why: going through Qt's widget repaint costs the UI thread a wake-up, a backing-store scroll, a
// paint, a flush and (with shared memory) a round trip to the X server at every screen refresh,
// several times the cost of the step itself. Here the item renderings live in server-side pixmaps
// uploaded once, and a step costs a few small requests: copy each visible item to its place and
// fill the gaps with the background colour. The X server does the copying; the UI thread is not
// involved at all.
//
// Threads: made and destroyed on the UI thread; draw() may run on any thread, with the marquee's
// lock held (the lock also keeps the window alive: the marquee drops its surface under the lock
// before the window goes).

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QWidget;
struct TMarqueeFrame;
struct xcb_connection_t;

class MarqueeX11Surface {
public:
    // Null unless the application runs on X11 and the widget's native window is 24-bit true
    // colour at one device pixel per pixel; the marquee then paints through Qt.
    static std::unique_ptr<MarqueeX11Surface> create(QWidget &widget);
    ~MarqueeX11Surface();
    MarqueeX11Surface(const MarqueeX11Surface &) = delete;
    MarqueeX11Surface &operator=(const MarqueeX11Surface &) = delete;

    // Draws the whole frame and sends it (or leaves it for flushDeferred); never waits for the
    // server.
    void draw(const TMarqueeFrame &frame);

    // While on, draws on the calling thread are sent together by flushDeferred: the stepping
    // clock steps every due marquee, then sends once.
    static void deferFlushes(bool on);
    // True when something was sent.
    static bool flushDeferred();

private:
    MarqueeX11Surface(xcb_connection_t *connection, uint32_t window, uint32_t maxRequestBytes);
    // A part of a rendering in a pixmap of its own: X11 pixmaps are at most 32767 pixels a
    // side, and a long ticker text is wider.
    struct Tile {
        uint32_t pixmap = 0;
        QRect part; // in the rendering
    };
    struct Cached;
    // The server-side copy of an item's rendering, uploaded on first use.
    const Cached &cachedFor(const QImage &image, const QColor &background);
    uint32_t upload(const QImage &opaque);
    void release(const Cached &cached);
    void setForeground(const QColor &color);
    void fill(int x, int y, int width, int height);

    struct Cached {
        QImage image; // kept so that its cache key is not reused while the pixmaps live
        std::vector<Tile> tiles;
        uint64_t lastUsed = 0;
    };

    xcb_connection_t *const m_connection;
    const uint32_t m_window;
    const uint32_t m_maxRequestBytes;
    uint32_t m_gc = 0;
    QColor m_foreground;
    QColor m_background; // the colour cached pictures with transparency were laid on
    std::unordered_map<qint64, Cached> m_pixmaps;
    std::vector<QRect> m_targets; // reused by every draw
    uint64_t m_draws = 0;
};
