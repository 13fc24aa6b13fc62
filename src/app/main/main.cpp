#include "app/Unit1.h"
#include "controls/ColorTabs.h"
#include "platform/widgets/popupaccessible.h"
#include "platform/allocator.h"
#include "platform/widgets/widgetseams.h"
#include "platform/widgets/zirconstyle.h"

#include <QApplication>
#include <QMessageBox>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    useOneAllocatorArena();
    // The embedded browser's sandbox cannot run as root. The browser itself starts with the first
    // page that shows it, not here.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QApplication app(argc, argv);
    // Before a screen reader first asks for the program: its menus and popups are then listed.
    installPopupAccessibility();
    installWidgetSeams();
    // Qt's own buttons, dialogs and calendars speak the program's language, whatever the
    // desktop's.
    installQtTurkish();
    // Every tab bar of the program paints its captions with the count badge.
    const auto withTabBadges = [](QStyle *base) { return new TTabColorControlStyleHook(base); };
    if (!applyZirconStyle(app, withTabBadges)) {
        QMessageBox::warning(nullptr, u"Tovrane B2B"_s,
            u"\"%1\" görünümü uygulanamadı."_s.arg(ZirconStyle::styleName()));
    }

    TForm1 Form1;
    setMainWindow(&Form1);
    if (!Form1.GirisYap())
        return 0;
    Form1.baslangicIsiniBaslat();
    Form1.showMaximized();
    return app.exec();
}
