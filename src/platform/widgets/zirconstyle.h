#pragma once

// The client's visual style "Zircon": Fusion underneath, with our palette and style sheet.

#include <QProxyStyle>

#include <functional>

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
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr, QStyleHintReturn *returnData = nullptr) const override;
};

// The object name of the page control's tab bar, whose tabs the style paints in its own colours.
inline constexpr const char *zirconPageTabsName = "sekmeler";

// Installs the style, its palette and style sheet on the application. `wrap`, when given, puts a
// proxy of the caller's around the style (it takes the style as its base and is installed in its
// place). False when Fusion, which the style builds on, is missing; the application then keeps
// its default look.
bool applyZirconStyle(QApplication &app, const std::function<QStyle *(QStyle *)> &wrap = {});
