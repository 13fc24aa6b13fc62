#pragma once

// Tab captions with a count badge. A page's owner writes its tab caption as "<count>=<title>"
// ("3=Sepet"); every tab bar painted through this style shows the title with the count in red
// brackets in the tab's top right corner. Only the drawing of one tab changes: tab sizes, hit
// testing, hover tracking and page switching stay those of the base style.
//
// UI thread only; the style keeps no state between paints.

#include <QProxyStyle>
#include <QString>

class QPainter;
class QStyleOptionTab;

// A caption split into its count and its title.
struct TSonuc {
    qint32 sayi = 0; // the count; 0 or below shows no badge
    QString baslik; // the title
};

// Splits at the first "=": the text before it is the count (a whole decimal number with an optional
// sign), at most 100 characters after it the title. Without "=" the whole caption is the title. A
// count text that is empty, not a whole number (a balance "1250,5") or out of range gives count 0:
// the title is drawn without a badge. Never throws.
TSonuc SplitTabCaption(const QString &caption);

class TTabColorControlStyleHook : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;

    // Paints one tab (background, icon, title and badge) from its style option. Also called by tab
    // bars that lay out their tabs themselves (the main window's multi-row bar). A tab whose
    // rectangle starts left of 0 (scrolled out of view) is skipped.
    static void DrawTab(
        const QStyle *style, QPainter *painter, const QStyleOptionTab &tab, const QWidget *widget);

    // Writes Text with its top-left text corner at (X, Y), turned counterclockwise by Angle tenths
    // of a degree (900 reads upwards, -900 downwards). The painter's state is restored.
    static void DrawRotatedText(QPainter *painter, int angle, int x, int y, const QString &text);
};
