#include "controls/MarqueeX11Surface.h"

#include "controls/MarqueeInternals.h"
#include "controls/RealTimeMarquee.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <utility>

namespace {

// Cached pictures unused for this many draws (about ten seconds of steps) are given back.
constexpr uint64_t unusedDraws = 1000;
// The side of the pixmaps a rendering is cut into.
constexpr int tileSide = 4096;

template <typename T> struct FreeReply {
    void operator()(T *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

// The screen that `window` lives on.
const xcb_screen_t *screenOf(xcb_connection_t *connection, xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return nullptr;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it)) {
        if (it.data->root == geometry->root)
            return it.data;
    }
    return nullptr;
}

// Whether the screen's own visual holds 32-bit words 0x00RRGGBB in the client's byte order: what
// QImage::Format_RGB32 holds, so renderings go up unconverted.
bool matchesRgb32(xcb_connection_t *connection, const xcb_screen_t &screen)
{
    if (screen.root_depth != 24)
        return false;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST
        || QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return false;
    bool format = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == 24)
            format = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    if (!format)
        return false;
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
         xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == screen.root_visual)
                return visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR
                    && visual.data->red_mask == 0xff0000 && visual.data->green_mask == 0xff00
                    && visual.data->blue_mask == 0xff;
        }
    }
    return false;
}

// Input shapes came with SHAPE 1.1: a window with an empty one lets the pointer through.
bool hasInputShapes(xcb_connection_t *connection)
{
    const xcb_query_extension_reply_t *shape = xcb_get_extension_data(connection, &xcb_shape_id);
    if (!shape || !shape->present)
        return false;
    const Reply<xcb_shape_query_version_reply_t> version(
        xcb_shape_query_version_reply(connection, xcb_shape_query_version(connection), nullptr));
    return version
        && (version->major_version > 1
            || (version->major_version == 1 && version->minor_version >= 1));
}

thread_local bool t_defer = false;
thread_local xcb_connection_t *t_pending = nullptr;

uint32_t pixelOf(const QColor &color)
{
    return color.rgb() & 0xffffffu;
}

} // namespace

// Qt's connection hands every event to the application's native event filters first: the expose
// events of the marquees' windows, which Qt knows nothing of, are taken here. UI thread.
class MarqueeExposures : public QAbstractNativeEventFilter {
public:
    MarqueeExposures() { QCoreApplication::instance()->installNativeEventFilter(this); }

    void watch(uint32_t window, std::function<void()> exposed)
    {
        m_windows[window] = std::move(exposed);
    }
    void unwatch(uint32_t window) { m_windows.erase(window); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_EXPOSE)
            return false;
        const auto *expose = reinterpret_cast<const xcb_expose_event_t *>(event);
        const auto found = m_windows.find(expose->window);
        if (found == m_windows.end())
            return false;
        // The last of a series: the whole frame is drawn once.
        if (expose->count == 0)
            found->second();
        return true;
    }

private:
    std::unordered_map<uint32_t, std::function<void()>> m_windows;
};

std::unique_ptr<MarqueeX11Surface> MarqueeX11Surface::create(
    const QWidget &host, const QRect &area, std::function<void()> exposed)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || host.devicePixelRatio() != 1.0)
        return nullptr;
    xcb_connection_t *connection = x11->connection();
    // Never winId(): that would make a native window where there is none yet.
    const auto parent = xcb_window_t(host.internalWinId());
    if (!parent || !hasInputShapes(connection))
        return nullptr;
    const xcb_screen_t *screen = screenOf(connection, parent);
    if (!screen || !matchesRgb32(connection, *screen))
        return nullptr;
    // In bytes, less the request's own header.
    const uint32_t maxRequest = xcb_get_maximum_request_length(connection) * 4;
    if (maxRequest < 4096)
        return nullptr;

    const xcb_window_t window = xcb_generate_id(connection);
    // The screen's own visual whatever the parent's (an OpenGL window may have another one). No
    // background: until the frame is drawn the server leaves what was there, rather than flash a
    // colour.
    const uint32_t values[]
        = { XCB_BACK_PIXMAP_NONE, 0, XCB_EVENT_MASK_EXPOSURE, screen->default_colormap };
    const xcb_void_cookie_t made = xcb_create_window_checked(connection, screen->root_depth, window,
        parent, int16_t(area.x()), int16_t(area.y()), uint16_t(std::max(1, area.width())),
        uint16_t(std::max(1, area.height())), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    if (xcb_generic_error_t *error = xcb_request_check(connection, made)) {
        std::free(error);
        return nullptr;
    }
    auto surface = std::unique_ptr<MarqueeX11Surface>(
        new MarqueeX11Surface(connection, window, maxRequest - 64, std::move(exposed)));
    surface->m_area = area;
    return surface;
}

MarqueeX11Surface::MarqueeX11Surface(xcb_connection_t *connection, uint32_t window,
    uint32_t maxRequestBytes, std::function<void()> exposed)
    : m_connection(connection)
    , m_window(window)
    , m_maxRequestBytes(maxRequestBytes)
    , m_exposures(sharedInstance<MarqueeExposures>())
{
    m_gc = xcb_generate_id(m_connection);
    // No exposure events for copies: the drawing never reads the window, only the pixmaps.
    const uint32_t values[] = { 0 };
    xcb_create_gc(m_connection, m_gc, m_window, XCB_GC_GRAPHICS_EXPOSURES, values);
    // An empty input shape: the pointer goes through to Qt's window beneath, which sends the
    // marquee widget its mouse events as to any other widget.
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
        XCB_CLIP_ORDERING_UNSORTED, m_window, 0, 0, 0, nullptr);
    m_exposures->watch(m_window, std::move(exposed));
    xcb_map_window(m_connection, m_window);
    xcb_flush(m_connection);
}

void MarqueeX11Surface::place(const QRect &area)
{
    if (area == m_area)
        return;
    m_area = area;
    const uint32_t values[] = { uint32_t(area.x()), uint32_t(area.y()),
        uint32_t(std::max(1, area.width())), uint32_t(std::max(1, area.height())) };
    xcb_configure_window(m_connection, m_window,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
            | XCB_CONFIG_WINDOW_HEIGHT,
        values);
    xcb_flush(m_connection);
}

void MarqueeX11Surface::deferFlushes(bool on)
{
    t_defer = on;
}

bool MarqueeX11Surface::flushDeferred()
{
    if (!t_pending)
        return false;
    xcb_flush(std::exchange(t_pending, nullptr));
    return true;
}

MarqueeX11Surface::~MarqueeX11Surface()
{
    m_exposures->unwatch(m_window);
    for (const auto &[key, cached] : m_pixmaps)
        release(cached);
    xcb_free_gc(m_connection, m_gc);
    xcb_destroy_window(m_connection, m_window);
    xcb_flush(m_connection);
}

void MarqueeX11Surface::setForeground(const QColor &color)
{
    if (color == m_foreground)
        return;
    m_foreground = color;
    const uint32_t values[] = { pixelOf(color) };
    xcb_change_gc(m_connection, m_gc, XCB_GC_FOREGROUND, values);
}

uint32_t MarqueeX11Surface::upload(const QImage &opaque)
{
    const uint32_t pixmap = xcb_generate_id(m_connection);
    xcb_create_pixmap(
        m_connection, 24, pixmap, m_window, uint16_t(opaque.width()), uint16_t(opaque.height()));
    const int stride = opaque.width() * 4;
    const int rowsPerRequest = std::max(1, int(m_maxRequestBytes) / stride);
    for (int top = 0; top < opaque.height(); top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, opaque.height() - top);
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, m_gc,
            uint16_t(opaque.width()), uint16_t(rows), 0, int16_t(top), 0, 24,
            uint32_t(rows * stride), opaque.constScanLine(top));
    }
    return pixmap;
}

void MarqueeX11Surface::release(const Cached &cached)
{
    for (const Tile &tile : cached.tiles)
        xcb_free_pixmap(m_connection, tile.pixmap);
}

const MarqueeX11Surface::Cached &MarqueeX11Surface::cachedFor(
    const QImage &image, const QColor &background)
{
    // Pictures with transparency are laid on the background once; a new background colour
    // lays them again.
    if (background != m_background) {
        for (auto it = m_pixmaps.begin(); it != m_pixmaps.end();) {
            if (it->second.image.hasAlphaChannel()) {
                release(it->second);
                it = m_pixmaps.erase(it);
            } else {
                ++it;
            }
        }
        m_background = background;
    }
    auto found = m_pixmaps.find(image.cacheKey());
    if (found != m_pixmaps.end()) {
        found->second.lastUsed = m_draws;
        return found->second;
    }

    QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    if (image.hasAlphaChannel()) {
        opaque.fill(background);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    Cached cached { image, {}, m_draws };
    for (int y = 0; y < opaque.height(); y += tileSide) {
        for (int x = 0; x < opaque.width(); x += tileSide) {
            const QRect part = QRect(x, y, tileSide, tileSide) & opaque.rect();
            cached.tiles.push_back({ upload(opaque.copy(part)), part });
        }
    }
    return m_pixmaps.emplace(image.cacheKey(), std::move(cached)).first->second;
}

void MarqueeX11Surface::fill(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const xcb_rectangle_t rectangle { int16_t(x), int16_t(y), uint16_t(width), uint16_t(height) };
    xcb_poly_fill_rectangle(m_connection, m_window, m_gc, 1, &rectangle);
}

void MarqueeX11Surface::draw(const TMarqueeFrame &frame)
{
    ++m_draws;
    const QRect bounds(QPoint(0, 0), frame.size);
    m_targets.clear();
    for (const TMarqueeFrame::Placed &placed : frame.items) {
        if (placed.image.isNull())
            continue;
        const QRect target = QRect(placed.topLeft, placed.image.size()) & bounds;
        if (target.isEmpty())
            continue;
        for (const Tile &tile : cachedFor(placed.image, frame.color).tiles) {
            const QRect piece = tile.part.translated(placed.topLeft) & target;
            if (piece.isEmpty())
                continue;
            const QPoint source = piece.topLeft() - placed.topLeft - tile.part.topLeft();
            xcb_copy_area(m_connection, tile.pixmap, m_window, m_gc, int16_t(source.x()),
                int16_t(source.y()), int16_t(piece.x()), int16_t(piece.y()),
                uint16_t(piece.width()), uint16_t(piece.height()));
        }
        m_targets.push_back(target);
    }

    // The background where no item is: items never overlap along the scrolling direction (the
    // gaps are never negative), so the rest is the stretches between them and the bands beside
    // each, every pixel written once.
    setForeground(frame.color);
    const bool horizontal = frame.direction.x() != 0;
    std::sort(m_targets.begin(), m_targets.end(), [horizontal](const QRect &a, const QRect &b) {
        return horizontal ? a.left() < b.left() : a.top() < b.top();
    });
    const int w = bounds.width();
    const int h = bounds.height();
    int along = 0;
    for (const QRect &t : m_targets) {
        if (horizontal) {
            fill(along, 0, t.left() - along, h);
            fill(t.left(), 0, t.width(), t.top());
            fill(t.left(), t.bottom() + 1, t.width(), h - t.bottom() - 1);
            along = std::max(along, t.right() + 1);
        } else {
            fill(0, along, w, t.top() - along);
            fill(0, t.top(), t.left(), t.height());
            fill(t.right() + 1, t.top(), w - t.right() - 1, t.height());
            along = std::max(along, t.bottom() + 1);
        }
    }
    if (horizontal)
        fill(along, 0, w - along, h);
    else
        fill(0, along, w, h - along);

    if (t_defer)
        t_pending = m_connection;
    else
        xcb_flush(m_connection);

    if (m_draws % unusedDraws == 0) {
        for (auto it = m_pixmaps.begin(); it != m_pixmaps.end();) {
            if (m_draws - it->second.lastUsed > unusedDraws) {
                release(it->second);
                it = m_pixmaps.erase(it);
            } else {
                ++it;
            }
        }
    }
}
