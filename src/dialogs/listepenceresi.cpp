/*
 * Helpers the list windows call while they are built: column tables turned into grid columns,
 * footer summaries, grid options, the bottom buttons, and window sizes fitted to the screen.
 */
#include "dialogs/listepenceresi.h"

#include "dialogs/formdialog.h"
#include "platform/widgets/excelexport.h"
#include "platform/widgets/gridview.h"

#include <QPushButton>
#include <QScreen>

QList<GridColumn> sutunListesi(std::span<const SutunTanimi> gorunen,
    std::span<const SutunTanimi> sunulan, std::span<const SutunTanimi> gizli)
{
    QList<GridColumn> sutunlar;
    const auto ekle = [&sutunlar](
                          std::span<const SutunTanimi> tanimlar, bool gorunur, bool sunulur) {
        for (const SutunTanimi &tanim : tanimlar) {
            // An empty caption goes through as an empty string. A shown table of 13 and an offered
            // one of 15 yield 28 columns, with the shown ones first.
            GridColumn sutun(QString::fromUtf16(tanim.alan), QString::fromUtf16(tanim.baslik));
            sutun.visible = gorunur;
            sutun.customizable = sunulur;
            sutunlar.append(sutun);
        }
    };
    ekle(gorunen, true, true);
    ekle(sunulan, false, true);
    ekle(gizli, false, false);
    return sutunlar;
}

void ozetKoy(QList<GridColumn> &sutunlar, QStringView alan, SummaryKind ozet)
{
    // Every column with that field gets the summary; a field not in the list changes nothing.
    for (GridColumn &sutun : sutunlar) {
        if (sutun.field == alan)
            sutun.summary = ozet;
    }
}

void listeGridiniKur(GridView &grid, QList<GridColumn> columns)
{
    grid.setColumns(std::move(columns));
    grid.setRowHeight(grid.contentRowHeight());
    grid.setHeaderHeight(40);
    grid.setFilterButtons(true);
    grid.setColumnCustomisation(true);
    grid.setGroupingAllowed(false);
    grid.setFooterVisible(true);
}

void listeDugmeleriniBagla(QDialog &pencere, QPushButton *kapat, QPushButton *excel, GridView &grid)
{
    QObject::connect(kapat, &QPushButton::clicked, &pencere,
        [&pencere] { pencere.done(FormDialog::Cancelled); });
    // A window without an Excel button passes null here. The lambdas hold the window and the grid
    // by reference, and with the window as context the connections end along with it.
    if (excel)
        QObject::connect(excel, &QPushButton::clicked, &pencere,
            [&pencere, &grid] { ExcelExport::save(grid, &pencere); });
}

void icerigeGoreSigdir(GridView &grid)
{
    // The lists' descriptions, by the names the server gives them.
    for (const char16_t *alan : { u"STOKADI", u"ADI", u"STOKACIKLAMA", u"ACIKLAMA", u"Açıklama",
             u"CARIADI", u"ADISOYADI" }) {
        // The first visible field of these, in this order, becomes the elastic column; the rest
        // are left alone.
        if (grid.isColumnVisible(QString::fromUtf16(alan))) {
            grid.setElasticColumn(QString::fromUtf16(alan));
            break;
        }
    }
    // When fitting is already on, the columns are refitted now; otherwise fitting is switched on.
    if (grid.fitsToContent())
        grid.fitColumnsToContent();
    else
        grid.setFitToContent(true);
}

void ekranaSigdir(QWidget &pencere)
{
    // Without a screen, the window is measured against 1280 by 800.
    const QRect ekran
        = pencere.screen() ? pencere.screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize tasarim = pencere.size();
    // Each side is cut on its own. Against 1280 by 800, a window of 1400 by 900 becomes 1280 by
    // 800, and one of 1000 by 900 becomes 1000 by 800.
    const QSize sigan = tasarim.boundedTo(ekran.size());
    if (sigan != tasarim)
        pencere.resize(sigan);
}

void ekranaGoreBoyutla(QWidget &pencere, int enFark, int boyFark)
{
    const QRect ekran
        = pencere.screen() ? pencere.screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // The window takes the area less the two margins, whatever its designed size.
    pencere.resize(ekran.width() - enFark, ekran.height() - boyFark);
}
