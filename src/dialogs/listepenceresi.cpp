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
    const auto ekle
        = [&sutunlar](std::span<const SutunTanimi> tanimlar, bool gorunur, bool sunulur) {
              for (const SutunTanimi &tanim : tanimlar) {
                  GridColumn sutun(QString::fromUtf16(tanim.alan), QString::fromUtf16(tanim.baslik),
                      tanim.agirlik);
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
    for (GridColumn &sutun : sutunlar) {
        if (sutun.field == alan)
            sutun.summary = ozet;
    }
}

void listeGridiniKur(GridView &grid, QList<GridColumn> columns)
{
    grid.setColumns(std::move(columns));
    grid.setRowHeight(40);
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
    if (excel)
        QObject::connect(excel, &QPushButton::clicked, &pencere,
            [&pencere, &grid] { ExcelExport::save(grid, &pencere); });
}

void icerigeGoreSigdir(GridView &grid)
{
    grid.bestFit();
    // The footer draws its text 4 pixels in from each edge of the column.
    constexpr int kenarlar = 12;
    for (const GridColumn &sutun : grid.columns()) {
        if (sutun.summary == SummaryKind::None || !grid.isColumnVisible(sutun.field))
            continue;
        const int gereken
            = grid.fontMetrics().horizontalAdvance(grid.footerText(sutun.field)) + kenarlar;
        if (grid.columnWidth(sutun.field) < gereken)
            grid.setColumnWidth(sutun.field, gereken);
    }
}

void ekranaSigdir(QWidget &pencere)
{
    const QRect ekran
        = pencere.screen() ? pencere.screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize tasarim = pencere.size();
    const QSize sigan = tasarim.boundedTo(ekran.size());
    if (sigan != tasarim)
        pencere.resize(sigan);
}

void ekranaGoreBoyutla(QWidget &pencere, int enFark, int boyFark)
{
    const QRect ekran
        = pencere.screen() ? pencere.screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    pencere.resize(ekran.width() - enFark, ekran.height() - boyFark);
}
