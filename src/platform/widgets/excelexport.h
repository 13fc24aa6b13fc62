#pragma once

#include <QString>

class GridView;
class QObject;

// Excel export of what a grid shows: the visible columns in their order with their captions, the
// rows as filtered and sorted, every group expanded, numbers as numbers, status and image-combo
// cells as their descriptions, and the footer summaries. Writes real .xlsx files.
class ExcelExport {
public:
    // Writes the grid into `fileName`. Empty on success; otherwise the Turkish message naming the
    // file and the reason. The file appears only when complete: a failure leaves no partial file
    // and an older file of that name untouched.
    static QString write(const GridView &grid, const QString &fileName);

    // "Excel Kaydet": asks for the file name through the file-dialog seam (filter "Excel|*.xls*",
    // starting in the user's Documents folder, made when missing), writes, and reports a failure
    // through the message-box seam. Cancelling does nothing. A name without the ".xlsx" suffix
    // gets it, since the file is an .xlsx workbook. True when written.
    static bool save(const GridView &grid, QObject *owner = nullptr);
};
