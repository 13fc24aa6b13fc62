/*
 * Exports a GridView to an .xlsx workbook through libxlsxwriter. write() checks the target path,
 * reserves a temporary file in the same folder, lets fill() write the header, data, group and
 * footer rows, closes the workbook and then renames the temporary over the target. save() wraps
 * this with the file-dialog and message-box seams. The Workbook guard closes the library handle on
 * every early return, and QTemporaryFile removes the temporary unless the rename succeeded, so a
 * failure leaves only the older file.
 */
#include "platform/widgets/excelexport.h"

#include "platform/seams.h"
#include "platform/widgets/gridmodel.h"
#include "platform/widgets/gridview.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

using namespace Qt::Literals::StringLiterals;

namespace {

// The row limit of an .xlsx worksheet; fill() checks against it before it adds the sheet.
constexpr int excelMaxRows = 1048576;

// A workbook that is closed (and so freed) on every path.
struct Workbook {
    lxw_workbook *book = nullptr;
    // close() sets book to null, so the destructor closes only workbooks that an early return left
    // open.
    ~Workbook()
    {
        if (book)
            workbook_close(book);
    }
    lxw_error close()
    {
        const lxw_error error = workbook_close(book);
        book = nullptr;
        return error;
    }
};

// Made once per workbook in fill() and shared by every cell written with them.
struct Formats {
    lxw_format *header = nullptr;
    lxw_format *amount = nullptr;
    lxw_format *date = nullptr;
    lxw_format *dateTime = nullptr;
    lxw_format *group = nullptr;
    lxw_format *groupAmount = nullptr;
};

lxw_datetime toExcel(const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    // The milliseconds ride on the seconds as a fraction: 12:30:05.250 gives second 5.25.
    return lxw_datetime { d.year(), d.month(), d.day(), t.hour(), t.minute(),
        t.second() + t.msec() / 1000.0 };
}

// `withTime`: the cell's column shows times (a date column keeps one form on every row).
void writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QVariant &value,
    const Formats &formats, bool withTime)
{
    // Floating values get the two-decimal amount format, while integers are written plain, so an
    // id of 1234 shows as 1234 and not as 1,234.00.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        worksheet_write_number(sheet, row, col, value.toDouble(), formats.amount);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        worksheet_write_number(sheet, row, col, value.toDouble(), nullptr);
        break;
    case QMetaType::Bool:
        worksheet_write_boolean(sheet, row, col, value.toBool(), nullptr);
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // An invalid date-time leaves the cell empty.
        if (!dt.isValid())
            break;
        lxw_datetime excel = toExcel(dt);
        worksheet_write_datetime(
            sheet, row, col, &excel, withTime ? formats.dateTime : formats.date);
        break;
    }
    // Anything else is written as its string form; an empty string writes no cell at all, so the
    // cell stays blank.
    default: {
        const QString text = value.toString();
        if (!text.isEmpty())
            worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
    }
    }
}

QVariant summaryCell(SummaryKind kind, const QVariant &value)
{
    if (!value.isValid())
        return {};
    // A count is cut to a whole number (3.0 gives 3); every other summary goes through the
    // rounding below.
    if (kind == SummaryKind::Count)
        return QVariant(value.toLongLong());
    // A sum of binary fractions carries noise in its last digits (41158.78000000001); fifteen
    // significant digits, all a double holds for sure, leave the amount the footer shows.
    return QVariant(QString::number(value.toDouble(), 'g', 15).toDouble());
}

// The path is shown with the platform's separators, backslashes on Windows.
QString failure(const QString &fileName, const QString &reason)
{
    return u"\"%1\" dosyası kaydedilemedi:\n%2"_s.arg(QDir::toNativeSeparators(fileName), reason);
}

// Fills the workbook; empty on success, else the reason.
QString fill(lxw_workbook *book, const GridView &grid)
{
    // The columns visible in the model, sorted by their visual index so that the sheet follows the
    // order the user dragged them into: with column 2 moved to the front, 0, 1, 2 become 2, 0, 1.
    const GridModel &model = *grid.model();
    const QHeaderView *header = grid.view()->horizontalHeader();
    QList<int> columns; // visible, in the order they show
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.column(column).visible)
            columns.append(column);
    }
    std::sort(columns.begin(), columns.end(),
        [header](int a, int b) { return header->visualIndex(a) < header->visualIndex(b); });

    // A non-negative entry is a data line; a negative one encodes a group row as -1 - group, so
    // group 0 is -1 and group 3 is -4.
    const std::vector<int> lines = model.exportLines();
    bool summaries = false;
    for (int column : std::as_const(columns))
        summaries = summaries || model.column(column).summary != SummaryKind::None;
    // Two rows more are reserved, for the header and a possible footer, and the check runs before
    // anything is added: 1048575 lines give 1048577 rows and fail.
    if (lines.size() + 2 > size_t(excelMaxRows))
        return u"Satır sayısı Excel'in sınırını (%1) aşıyor."_s.arg(excelMaxRows);

    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sayfa1");
    Formats formats;
    formats.header = workbook_add_format(book);
    format_set_bold(formats.header);
    formats.amount = workbook_add_format(book);
    format_set_num_format(formats.amount, "#,##0.00");
    formats.date = workbook_add_format(book);
    format_set_num_format(formats.date, "dd.mm.yyyy");
    formats.dateTime = workbook_add_format(book);
    format_set_num_format(formats.dateTime, "dd.mm.yyyy hh:mm:ss");
    formats.group = workbook_add_format(book);
    format_set_bold(formats.group);
    formats.groupAmount = workbook_add_format(book);
    format_set_bold(formats.groupAmount);
    format_set_num_format(formats.groupAmount, "#,##0.00");
    // A null from any of these calls means the library could not allocate; one check after all of
    // them covers them all.
    if (!sheet || !formats.header || !formats.amount || !formats.date || !formats.dateTime
        || !formats.group || !formats.groupAmount)
        return u"Bellek yetersiz."_s;

    for (int i = 0; i < columns.size(); ++i) {
        const GridColumn &column = model.column(columns.at(i));
        worksheet_write_string(
            sheet, 0, lxw_col_t(i), column.headerText().toUtf8().constData(), formats.header);
        // Treats 7 pixels of the header section as one character and clamps to 4..80: a 140-pixel
        // column becomes 20 characters, a 10-pixel one 4.
        const double chars = std::clamp(header->sectionSize(columns.at(i)) / 7.0, 4.0, 80.0);
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), chars, nullptr);
    }

    lxw_row_t row = 1;
    // Carries over from a group row to the data rows after it, until the next group row.
    int level = 0; // outline level of the rows under the last group row
    for (int line : lines) {
        if (line < 0) {
            const int group = -1 - line;
            // The group row sits one outline level above its own rows, so it stays visible when
            // Excel folds them: a top-level group (groupLevel 0) is outlined at 0 and its rows at
            // 1. Levels are capped at 7, Excel's deepest outline.
            level = model.groupLevel(group) + 1;
            lxw_row_col_options outline { 0, uint8_t(std::min(level - 1, 7)), 0 };
            worksheet_set_row_opt(sheet, row, LXW_DEF_ROW_HEIGHT, nullptr, &outline);
            // The group caption takes the first shown column, which is why the summaries start at
            // column 1 and the first column's summary is not written on group rows.
            if (!columns.isEmpty())
                worksheet_write_string(
                    sheet, row, 0, model.groupText(group).toUtf8().constData(), formats.group);
            for (int i = 1; i < columns.size(); ++i) {
                const SummaryKind kind = model.column(columns.at(i)).summary;
                const QVariant value = summaryCell(kind, model.groupSummary(group, columns.at(i)));
                if (value.isValid())
                    worksheet_write_number(sheet, row, lxw_col_t(i), value.toDouble(),
                        kind == SummaryKind::Count ? formats.group : formats.groupAmount);
            }
        } else {
            // Rows before any group row stay at outline 0 and need no row options.
            if (level > 0) {
                lxw_row_col_options outline { 0, uint8_t(std::min(level, 7)), 0 };
                worksheet_set_row_opt(sheet, row, LXW_DEF_ROW_HEIGHT, nullptr, &outline);
            }
            for (int i = 0; i < columns.size(); ++i)
                writeCell(sheet, row, lxw_col_t(i), model.exportValue(line, columns.at(i)), formats,
                    model.showsTime(columns.at(i)));
        }
        ++row;
    }
    // The footer goes right after the last line, only when some shown column has a summary; counts
    // use the bold header format and amounts the bold amount format.
    if (summaries) {
        for (int i = 0; i < columns.size(); ++i) {
            const SummaryKind kind = model.column(columns.at(i)).summary;
            const QVariant value = summaryCell(kind, model.summary(columns.at(i)));
            if (value.isValid())
                worksheet_write_number(sheet, row, lxw_col_t(i), value.toDouble(),
                    kind == SummaryKind::Count ? formats.header : formats.groupAmount);
        }
    }
    return {};
}

} // namespace

// The checks run in order, empty name, missing folder and a folder of that name, and each returns
// before any file is made.
QString ExcelExport::write(const GridView &grid, const QString &fileName)
{
    const QFileInfo target(fileName);
    const QDir folder = target.absoluteDir();
    if (fileName.isEmpty() || target.fileName().isEmpty())
        return failure(fileName, u"Dosya adı boş."_s);
    if (!folder.exists())
        return failure(fileName, u"Klasör bulunamadı."_s);
    if (target.isDir())
        return failure(fileName, u"Bu adda bir klasör var."_s);

    // Written beside the target and renamed over it when complete.
    QTemporaryFile temporary(folder.filePath(u".%1.XXXXXX.tmp"_s.arg(target.fileName())));
    // When the folder cannot be written to, a fixed message names that; otherwise Qt's own error
    // text is shown.
    if (!temporary.open()) {
        const QFileInfo folderInfo(folder.absolutePath());
        return failure(fileName,
            folderInfo.isWritable() ? temporary.errorString() : u"Klasöre yazma izni yok."_s);
    }
    // Closed but not removed: the name stays reserved for the library to open by path, and it is
    // deleted when `temporary` goes out of scope on any return below.
    temporary.close();
    const QString temporaryName = temporary.fileName();

    Workbook workbook;
    // QFile::encodeName gives the path in the file system's encoding, as the C library needs.
    workbook.book = workbook_new(QFile::encodeName(temporaryName).constData());
    if (!workbook.book)
        return failure(fileName, u"Çalışma kitabı oluşturulamadı."_s);
    if (const QString reason = fill(workbook.book, grid); !reason.isEmpty())
        return failure(fileName, reason);
    // Closing is what writes the workbook to disk, so its error is the write's error.
    if (const lxw_error error = workbook.close(); error != LXW_NO_ERROR)
        return failure(fileName, QString::fromUtf8(lxw_strerror(error)));

    std::error_code error;
    // std::filesystem::rename replaces a file already at the target, so the old file changes only
    // at this step.
    std::filesystem::rename(QFile::encodeName(temporaryName).toStdString(),
        QFile::encodeName(target.absoluteFilePath()).toStdString(), error);
    if (error)
        return failure(fileName, QString::fromLocal8Bit(error.message()));
    // After the rename the temporary's name no longer exists, so the guard must not try to remove
    // it.
    temporary.setAutoRemove(false);
    return {};
}

bool ExcelExport::save(const GridView &grid, QObject *owner)
{
    seams::FileDialogRequest request;
    request.owner = owner;
    request.caption = u"Kaydet"_s;
    // The dialog opens in the user's Documents folder (made when missing), not wherever the
    // program happened to be started from.
    request.directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when no Documents location is known or it cannot be made.
    if (request.directory.isEmpty() || !QDir().mkpath(request.directory))
        request.directory = QDir::homePath();
    request.filter = u"Excel|*.xls*"_s;
    request.defaultExtension = u"xlsx"_s;
    QString fileName = seams::current().saveFileName(request);
    if (fileName.isEmpty())
        return false;
    // "rapor.xls" becomes "rapor.xlsx", "rapor.csv" becomes "rapor.csv.xlsx", and "RAPOR.XLSX"
    // stays as it is.
    if (QFileInfo(fileName).suffix().compare(u"xlsx"_s, Qt::CaseInsensitive) != 0) {
        if (QFileInfo(fileName).suffix().compare(u"xls"_s, Qt::CaseInsensitive) == 0)
            fileName += u'x';
        else
            fileName += u".xlsx"_s;
    }
    const QString message = write(grid, fileName);
    if (message.isEmpty())
        return true;
    // A failed write is reported here, and the caller still gets false.
    seams::MessageRequest box;
    box.owner = owner;
    box.caption = u"Hata"_s;
    box.text = message;
    box.icon = seams::MessageIcon::Error;
    seams::current().messageBox(box);
    return false;
}
