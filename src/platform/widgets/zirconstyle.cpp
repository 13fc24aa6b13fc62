/*
 * Builds the program's widget style as a proxy over Fusion. The proxy recolours the palette,
 * paints its own tab shapes for the tab bar named zirconPageTabsName, and overrides two style
 * hints. applyZirconStyle checks that Fusion exists, makes the style, optionally hands it to a
 * caller's wrapper, and installs the outer style. It then takes Fusion's standard palette through
 * the proxy, passes it through polish, and sets it with a style sheet. The colours are static, so
 * widgets that paint themselves, such as the wait sign, can use the same values.
 */
#include "platform/widgets/zirconstyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

using namespace Qt::Literals::StringLiterals;

namespace {

// Buttons and edits: flat, lightly rounded, the accent on focus. Kept short: the palette does the
// colouring, the sheet only what a palette cannot say.
const QString styleSheet = uR"(
QPushButton { padding: 4px 10px; border: 1px solid #8795a8; border-radius: 3px;
              background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfcfd, stop:1 #e1e6ed); }
QPushButton:hover { border-color: #1f6fb2; }
QPushButton:pressed { background: #d3dbe6; }
QPushButton:disabled { color: #8a8f96; background: #eceef1; }
QLineEdit { border: 1px solid #8795a8; border-radius: 2px; padding: 1px 3px; background: white; }
QLineEdit:focus { border-color: #1f6fb2; }
QToolButton { border: 1px solid transparent; border-radius: 3px; }
QToolButton:hover { border-color: #8795a8; background: #e8edf3; }
)"_s;

} // namespace

ZirconStyle::ZirconStyle()
    : QProxyStyle(QStyleFactory::create(u"Fusion"_s))
{
    setObjectName(styleName());
}

QString ZirconStyle::styleName()
{
    return u"Zircon"_s;
}

QColor ZirconStyle::tabColor()
{
    return QColor(0x2b, 0x4f, 0x7a);
}

QColor ZirconStyle::selectedTabColor()
{
    return QColor(0x1f, 0x6f, 0xb2);
}

QColor ZirconStyle::hotTabColor()
{
    return QColor(0x3a, 0x64, 0x96);
}

QColor ZirconStyle::accentColor()
{
    return QColor(0xe2, 0x0a, 0x17);
}

// Only the listed roles change; the rest keep what the palette passed in held. A setColor without
// a group sets every group, so the Disabled lines must come after the general ones or they would
// be overwritten.
void ZirconStyle::polish(QPalette &palette)
{
    palette.setColor(QPalette::Window, QColor(0xee, 0xf1, 0xf5));
    palette.setColor(QPalette::WindowText, QColor(0x1c, 0x24, 0x30));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf3, 0xf6, 0xfa));
    palette.setColor(QPalette::Text, QColor(0x1c, 0x24, 0x30));
    palette.setColor(QPalette::Button, QColor(0xe3, 0xe8, 0xee));
    palette.setColor(QPalette::ButtonText, QColor(0x1c, 0x24, 0x30));
    palette.setColor(QPalette::Highlight, selectedTabColor());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xe6));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Link, selectedTabColor());
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x8a, 0x8f, 0x96));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x8a, 0x8f, 0x96));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8a, 0x8f, 0x96));
}

void ZirconStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
    const QWidget *widget) const
{
    // Only the tab bar with exactly this object name is painted here; every other control and tab
    // bar goes to Fusion.
    if (element == CE_TabBarTabShape && widget
        && widget->objectName() == QLatin1StringView(zirconPageTabsName)) {
        const bool selected = option->state.testFlag(State_Selected);
        const bool hot = option->state.testFlag(State_MouseOver);
        // Saving and restoring keeps the pen, brush and antialiasing changes from reaching later
        // drawing by Fusion.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        // Selected wins over hover, and hover over the plain colour.
        painter->setBrush(selected ? selectedTabColor() : hot ? hotTabColor() : tabColor());
        painter->drawRoundedRect(QRectF(option->rect), 3, 3);
        if (selected) {
            const QRect &r = option->rect;
            // r.bottom() is top + height - 1, so the strip covers the last three rows. For a rect
            // at y 0 with height 30, that is rows 27 to 29.
            painter->fillRect(QRect(r.left(), r.bottom() - 2, r.width(), 3), accentColor());
        }
        painter->restore();
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int ZirconStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
    QStyleHintReturn *returnData) const
{
    // Enter in a dialog acts only where a window says so.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    // Passwords show one "*" per character.
    if (hint == SH_LineEdit_PasswordCharacter)
        return u'*';
    // Every other hint is answered by the proxy's base.
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

bool applyZirconStyle(QApplication &app, const std::function<QStyle *(QStyle *)> &wrap)
{
    // The key is matched case-insensitively, since factory keys are not guaranteed in one case.
    if (!QStyleFactory::keys().contains(u"Fusion"_s, Qt::CaseInsensitive))
        return false;
    auto *zircon = new ZirconStyle; // owned by the wrapping proxy or by the application
    // An empty function leaves the style unwrapped; otherwise the wrapper's result is what gets
    // installed.
    QStyle *style = wrap ? wrap(zircon) : zircon;
    // The name is set on the outer style as well, so the installed style reports the same name
    // whether or not it is wrapped.
    style->setObjectName(ZirconStyle::styleName());
    QApplication::setStyle(style);
    // The palette comes from the Zircon object itself, not from the wrapper, so the colours are
    // Zircon's whatever the wrapper does.
    QPalette palette = zircon->standardPalette();
    zircon->polish(palette);
    QApplication::setPalette(palette);
    // The sheet is set last, over the palette, and styles only what it names.
    app.setStyleSheet(styleSheet);
    return true;
}
