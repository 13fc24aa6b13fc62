/*
 * A QProxyStyle hook that paints each tab bar tab itself. It draws the base style's tab shape
 * first, then any icon, then the caption that SplitTabCaption splits into a title and a count. Top
 * and bottom tabs go through drawTabTitleAndCount with its red count badge; left and right tabs
 * get only the title, rotated by DrawRotatedText. Selected tabs are grown a little and their text
 * shifted toward the outer edge. Every painter change in DrawTab sits between a save and a
 * restore.
 */
#include "controls/ColorTabs.h"

#include <QPainter>
#include <QStyleOptionTab>

using namespace Qt::Literals::StringLiterals;

namespace {

// Longest title kept after the '='; anything beyond 100 characters is cut.
constexpr int titleLimit = 100;
// Gap in pixels between the tab's edge and its icon.
constexpr int imageStep = 3;

enum class TabSide { Top, Bottom, Left, Right };

TabSide sideOf(QTabBar::Shape shape)
{
    switch (shape) {
    case QTabBar::RoundedSouth:
    case QTabBar::TriangularSouth:
        return TabSide::Bottom;
    case QTabBar::RoundedWest:
    case QTabBar::TriangularWest:
        return TabSide::Left;
    case QTabBar::RoundedEast:
    case QTabBar::TriangularEast:
        return TabSide::Right;
    default:
        // Any other shape, the north ones included, counts as a top tab.
        return TabSide::Top;
    }
}

// Title and badge of a tab on top or at the bottom; layout is the text rectangle of the tab.
// The badge sits in the top right corner on a light ground, so that its red reads on a dark tab
// too; a title that would run under it is centred in the room to its left instead, in a smaller
// font when it would not fit there.
void drawTabTitleAndCount(
    QPainter *painter, const TSonuc &caption, QRect layout, const QColor &text)
{
    layout.adjust(0, 5, 0, -5);
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
    QRect titleArea = layout;
    if (caption.sayi > 0) {
        const QString count = u"("_s + QString::number(caption.sayi) + u")"_s;
        // The corner reaches 3 px back out of the 5 px inset, so the badge sits 2 px below the
        // text rectangle's top and 2 px in from its right.
        const QRect corner = layout.adjusted(2, -3, -2, 3);
        const QFontMetrics metrics = painter->fontMetrics();
        QRect badge(QPoint(0, 0), QSize(metrics.horizontalAdvance(count), metrics.height()));
        badge.moveTopRight(corner.topRight());
        const QRect title = painter->boundingRect(layout, flags, caption.baslik);
        // The 2 px strip left of the badge counts as overlap too.
        if (title.intersects(badge.adjusted(-2, 0, 0, 0))) {
            titleArea.setRight(badge.left() - 3);
            QFont smaller = painter->font();
            // Fixing a pixel size from the resolved font lets the loop below step it down even
            // when the font was set in points.
            smaller.setPixelSize(QFontInfo(smaller).pixelSize());
            const auto fits = [&](const QFont &font) {
                const QRect needed
                    = QFontMetrics(font).boundingRect(titleArea, flags, caption.baslik);
                return needed.width() <= titleArea.width() && needed.height() <= titleArea.height();
            };
            // Shrinks one pixel at a time down to 9 px; a title that still does not fit is drawn
            // at 9 px anyway.
            while (!fits(smaller) && smaller.pixelSize() > 9)
                smaller.setPixelSize(smaller.pixelSize() - 1);
            painter->save();
            painter->setFont(smaller);
            painter->setPen(text);
            painter->drawText(titleArea, flags, caption.baslik);
            painter->restore();
            // An empty rectangle tells the last step that the title has already been drawn.
            titleArea = QRect();
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 235));
        painter->drawRoundedRect(QRectF(badge).adjusted(-2, 0, 1, 0), 4, 4);
        painter->restore();
        painter->setPen(QColor(255, 0, 0));
        painter->drawText(corner, Qt::AlignRight | Qt::AlignTop, count);
    }
    if (titleArea.isValid()) {
        painter->setPen(text);
        painter->drawText(titleArea, flags, caption.baslik);
    }
}

} // namespace

TSonuc SplitTabCaption(const QString &caption)
{
    TSonuc result;
    const qsizetype p = caption.indexOf(u'=');
    if (p < 0) {
        result.baslik = caption;
        return result;
    }
    // "12=Sepet" gives the title "Sepet" and the count 12; the title keeps everything after the
    // first '='.
    result.baslik = caption.mid(p + 1, titleLimit);
    // Counts come from server data (a balance may carry decimals): anything that is not a whole
    // number within range simply shows no badge.
    const QStringView count = QStringView(caption).left(p);
    // "3.5", "" and "abc" fail this test and give a count of 0. "+7" and "-2" pass, but only a
    // count above 0 shows a badge.
    const bool digitsOnly = !count.isEmpty()
        && std::all_of(count.begin() + ((count.front() == u'+' || count.front() == u'-') ? 1 : 0),
            count.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const int value = digitsOnly ? count.toInt(&ok, 10) : 0;
    // ok stays false when the text was not all digits, or when toInt fails on a number too large
    // for int.
    result.sayi = ok ? value : 0;
    return result;
}

void TTabColorControlStyleHook::drawControl(ControlElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    if (element == CE_TabBarTab) {
        if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option)) {
            DrawTab(this, painter, *tab, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void TTabColorControlStyleHook::DrawTab(
    const QStyle *style, QPainter *painter, const QStyleOptionTab &tab, const QWidget *widget)
{
    QRect r = tab.rect;
    // A tab whose rectangle starts left of the bar's origin is not painted at all.
    if (r.left() < 0)
        return;
    const TabSide side = sideOf(tab.shape);
    const bool selected = tab.state.testFlag(QStyle::State_Selected);
    const bool vertical = side == TabSide::Left || side == TabSide::Right;
    if (!vertical) {
        // Selected top and bottom tabs grow 2 px at both ends. Vertical tabs grow 2 px to the left
        // when selected and lose 2 px on the right when not.
        if (selected)
            r.adjust(0, -2, 0, 2);
    } else if (selected) {
        r.setLeft(r.left() - 2);
    } else {
        r.setRight(r.right() - 2);
    }

    painter->save();
    QStyleOptionTab shape = tab;
    shape.rect = r;
    // The shape goes through this proxy's drawControl, which intercepts only CE_TabBarTab, so the
    // base style draws it.
    style->drawControl(CE_TabBarTabShape, &shape, painter, widget);

    QRect layout = r;
    const TSonuc caption = SplitTabCaption(tab.text);

    if (!tab.icon.isNull()) {
        const QSize image = tab.iconSize.isValid() ? tab.iconSize : QSize(16, 16);
        QRect glyph = layout;
        switch (side) {
        case TabSide::Top:
        case TabSide::Bottom:
            glyph.setLeft(glyph.left() + imageStep);
            glyph.setWidth(image.width());
            layout.setLeft(glyph.right() + 1);
            // Centres the icon vertically: a 30 px tall tab with a 16 px icon moves it 15 - 8 = 7
            // px down.
            glyph.moveTop(glyph.top() + glyph.height() / 2 - image.height() / 2);
            if (selected)
                glyph.translate(0, side == TabSide::Top ? -1 : 1);
            break;
        case TabSide::Left:
            glyph.setBottom(glyph.bottom() - imageStep);
            // On left tabs the icon sits at the bottom end, and the text area ends just above it.
            glyph.setTop(glyph.bottom() - image.height() + 1);
            layout.setBottom(glyph.top() - 1);
            glyph.moveLeft(glyph.left() + glyph.width() / 2 - image.width() / 2);
            break;
        case TabSide::Right:
            glyph.setTop(glyph.top() + imageStep);
            glyph.setHeight(image.height());
            layout.setTop(glyph.bottom() + 1);
            glyph.moveLeft(glyph.left() + glyph.width() / 2 - image.width() / 2);
            break;
        }
        glyph.setSize(image);
        const QIcon::Mode mode
            = tab.state.testFlag(QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled;
        // Disabled tabs show the icon in its disabled mode.
        tab.icon.paint(painter, glyph, Qt::AlignCenter, mode);
    }

    const QColor text = tab.palette.color(QPalette::WindowText);
    if (selected && side == TabSide::Top)
        layout.translate(0, -1);
    else if (selected && side == TabSide::Bottom)
        layout.translate(0, 1);

    if (vertical) {
        const QFontMetrics metrics = painter->fontMetrics();
        const int width = metrics.horizontalAdvance(caption.baslik);
        const int height = metrics.height();
        painter->setPen(text);
        // Left tabs read bottom to top. Their start point is the layout's centre moved half a line
        // height left and half the text width down, so the rotated title is centred.
        if (side == TabSide::Left)
            DrawRotatedText(painter, 900, layout.left() + layout.width() / 2 - height / 2,
                layout.top() + layout.height() / 2 + width / 2, caption.baslik);
        else
            DrawRotatedText(painter, -900, layout.left() + layout.width() / 2 + height / 2,
                layout.top() + layout.height() / 2 - width / 2, caption.baslik);
    } else {
        drawTabTitleAndCount(painter, caption, layout, text);
    }
    painter->restore();
}

void TTabColorControlStyleHook::DrawRotatedText(
    QPainter *painter, int angle, int x, int y, const QString &text)
{
    painter->save();
    painter->translate(x, y);
    // The angle is in tenths of a degree and negated, so 900 turns the text 90 degrees
    // counter-clockwise and -900 clockwise.
    painter->rotate(-angle / 10.0);
    // Drawing the baseline at the ascent makes (x, y) the text's top-left corner in the rotated
    // frame.
    painter->drawText(0, painter->fontMetrics().ascent(), text);
    painter->restore();
}
