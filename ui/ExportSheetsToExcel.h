// Writes a workbook of several sheets, each a table of cells, and hands it
// to the desktop's spreadsheet program. Unlike the export of a grid, a
// count goes in as a number, so that the sheets add up and chart in the
// spreadsheet; texts stay texts and nothing is ever a formula.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

#include "ui/ExportGridToExcel.h"

class QWidget;

namespace ui {

class Modal;

struct SheetCell {
    // A QString is written as text; an integer or a double as a number; a
    // null value leaves the cell empty.
    QVariant value;
    int decimals = 0;  // a number's shown decimals ("0.0" for 1)
    bool bold = false;
};

struct Sheet {
    QString name;  // the sheet's tab (cut to 31 characters, []:*?/\ replaced)
    QVector<QVector<SheetCell>> rows;
    QVector<double> widths;  // column widths in characters; missing ones stay the default
    int frozenRows = 0;      // rows kept in view while scrolling
};

// Asks "Excelに出力しますか？" first (No writes nothing). The workbook goes
// into folder (DeskServices::exportFolder; empty: the documents folder) as
// "<bookName>_yyyyMMdd_HHmmss.xlsx" (a fresh name if that one is taken),
// never the temporary folder. Returns the file handed to the spreadsheet
// program; empty when the librarian said No or nothing took it. A workbook
// no program opens stays, and the message says where; one that could not
// be written leaves nothing ("Excelを起動できません。"). Every failure is
// logged.
QString ExportSheetsToExcel(const QVector<Sheet>& sheets, Modal& modal, QWidget* parent, const QString& bookName,
                            const QDateTime& now, const SpreadsheetOpener& open, const QString& folder = QString());

}  // namespace ui
