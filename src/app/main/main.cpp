#include "app/Unit1.h"
#include "controls/ColorTabs.h"
#include "platform/allocator.h"
#include "platform/widgets/widgetseams.h"
#include "platform/widgets/zirconstyle.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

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
    // Qt's own texts (the plain boxes' "OK", the edits' context menus, the file dialogs) in
    // Turkish, like ours, whatever the desktop's language.
    QTranslator qtTurkce;
    if (qtTurkce.load(QLocale(QLocale::Turkish, QLocale::Turkey), u"qtbase"_s, u"_"_s,
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTurkce);
    installWidgetSeams();
    // Qt's own buttons and dialogs speak the program's language.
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
