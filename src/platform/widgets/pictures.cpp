/*
 * Serves SVG pictures from the program's resources as pixmaps and icons. svgPicture and svgIcon
 * both register the resource bundle first, then hand a resource path to SvgIconEngine. svgPicture
 * renders once at the device size it works out. svgIcon gives the engine to a QIcon, which asks it
 * for a pixmap at each size, mode and scale it needs. The engine holds only the path and reads the
 * SVG anew through a fresh QSvgRenderer on every draw.
 */
#include "platform/widgets/pictures.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

using namespace Qt::Literals::StringLiterals;

// The resources of a static library are not registered by themselves: the first picture asks.
static void registerPictures()
{
    // A static local is initialised once, so Q_INIT_RESOURCE runs once per process however many
    // pictures are asked for.
    static const bool registered = [] {
        Q_INIT_RESOURCE(resimler);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

QString pathOf(const QString &name)
{
    // For example, "logo" gives ":/resimler/logo.svg".
    return u":/resimler/"_s + name + u".svg"_s;
}

class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(QString path)
        : m_path(std::move(path))
    {
    }

    // Mode and state are ignored here, so the disabled look comes only through the pixmap path
    // below.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        QSvgRenderer renderer(m_path);
        renderer.render(painter, rect);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Treats `size` as device pixels at a ratio of 1.
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` in device pixels, as QIcon asks.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        QPixmap pixmap = render(size, scale);
        if (mode == QIcon::Disabled && !pixmap.isNull()) {
            QStyleOption option;
            option.palette = QApplication::palette();
            return QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }

    QIconEngine *clone() const override { return new SvgIconEngine(m_path); }
    QString key() const override { return u"tovrane-svg"_s; }

    // A pixmap of `deviceSize` pixels for a screen of `scale`.
    QPixmap render(QSize deviceSize, qreal scale) const
    {
        QSvgRenderer renderer(m_path);
        // A missing or unreadable file, or an empty size, gives a null pixmap; svgPicture's null
        // result rests on this.
        if (!renderer.isValid() || deviceSize.isEmpty())
            return {};
        QPixmap pixmap(deviceSize);
        // The new pixmap's contents are undefined, so it is cleared before the SVG is drawn over
        // it.
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            // With no target rect, the SVG is stretched over the whole pixmap.
            renderer.render(&painter);
        }
        // For example, 16x16 logical at 2.0 arrives as 32x32 device pixels, is drawn over all of
        // them, and then reports 16x16 logical.
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

private:
    QString m_path;
};

} // namespace

QPixmap svgPicture(const QString &name, QSize size, qreal devicePixelRatio)
{
    registerPictures();
    // A ratio of 0 or below falls back to the application's.
    const qreal scale = devicePixelRatio > 0 ? devicePixelRatio : qApp->devicePixelRatio();
    // QSize times a qreal rounds each side; 24x24 at 1.25 becomes 30x30 device pixels.
    return SvgIconEngine(pathOf(name)).render(size * scale, scale);
}

QIcon svgIcon(const QString &name)
{
    registerPictures();
    return QIcon(new SvgIconEngine(pathOf(name))); // the icon owns its engine
}
