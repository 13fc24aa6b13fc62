#pragma once

// Puts a marquee's frames straight into an X11 window of its own, from whichever thread steps.
//
// Why: going through Qt's widget repaint costs the UI thread a wake-up, a backing-store scroll, a
// paint, a flush and (with shared memory) a round trip to the X server at every screen refresh,
// several times the cost of the step itself. Here the item renderings live in server-side pixmaps
// uploaded once, and a step costs a few small requests: copy each visible item to its place and
// fill the gaps with the background colour. The X server does the copying; the UI thread is not
// involved at all.
//
// The window is ours, not Qt's: a child of the native window that shows the marquee (normally its
// top-level's), laid over the marquee's rectangle, taking no input (pointer events fall through to
// Qt's window beneath, so the marquee widget gets them as any other). The marquee widget itself
// stays an ordinary widget without a native window. Were it native, Qt would make its siblings and
// ancestors native too, and Qt 6.4 does not survive re-creating such a window: when a widget that
// renders through OpenGL (the web view's page) joins the window, Qt destroys and creates the
// top-level's native window again, and a native widget found below a non-native one, or one that
// asks for its window while the tree is torn down, is left holding a deleted QWindow. Our own
// window simply goes with its parent: the marquee drops it before the parent's window is
// destroyed and makes a new one in the new window.
//
// Threads: made, placed and destroyed on the UI thread; draw() may run on any thread, with the
// marquee's lock held (the lock also keeps the window alive: the marquee drops its surface under
// the lock before the window goes).

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QWidget;
struct TMarqueeFrame;
struct xcb_connection_t;
class MarqueeExposures;

class MarqueeX11Surface {
public:
    // A window over `area` (in `host`'s coordinates) inside `host`'s native window. Null unless
    // the application runs on X11 with input shapes (SHAPE 1.1), the screen's visual is 24-bit
    // true colour, and `host` has a native window at one device pixel per pixel; the marquee then
    // paints through Qt. `exposed` runs on the UI thread when the X server lost some of the
    // window's pixels (uncovered, mapped): the caller draws the frame again.
    static std::unique_ptr<MarqueeX11Surface> create(
        const QWidget &host, const QRect &area, std::function<void()> exposed);
    ~MarqueeX11Surface();
    MarqueeX11Surface(const MarqueeX11Surface &) = delete;
    MarqueeX11Surface &operator=(const MarqueeX11Surface &) = delete;

    // Draws the whole frame and sends it (or leaves it for flushDeferred); never waits for the
    // server.
    void draw(const TMarqueeFrame &frame);
    // Moves and sizes the window to `area` in the host's coordinates. UI thread.
    void place(const QRect &area);
    uint32_t window() const { return m_window; }

    // While on, draws on the calling thread are sent together by flushDeferred: the stepping
    // clock steps every due marquee, then sends once.
    static void deferFlushes(bool on);
    // True when something was sent.
    static bool flushDeferred();

private:
    MarqueeX11Surface(xcb_connection_t *connection, uint32_t window, uint32_t maxRequestBytes,
        std::function<void()> exposed);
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
    // Tells this window's expose events apart from the rest of Qt's; shared by all surfaces.
    std::shared_ptr<MarqueeExposures> m_exposures;
    QRect m_area;
    uint32_t m_gc = 0;
    QColor m_foreground;
    QColor m_background; // the colour cached pictures with transparency were laid on
    std::unordered_map<qint64, Cached> m_pixmaps;
    std::vector<QRect> m_targets; // reused by every draw
    uint64_t m_draws = 0;
};
