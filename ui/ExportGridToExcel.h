// Copies what a grid shows into a new spreadsheet: the titles of its visible
// columns in row 1, then one row per shown record with each visible
// column's display text, and hands the workbook to the desktop's
// spreadsheet program.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace ui {

class Modal;
class ResultGrid;

// Opens a written workbook for the librarian; false when no program took it.
// The desk uses openWithDesktop; a test records the file instead.
using SpreadsheetOpener = std::function<bool(const QString& file)>;

// The desktop's default handler for spreadsheets (LibreOffice Calc, Excel).
bool openWithDesktop(const QString& file);

// The user's documents folder when it exists, else the home folder: where
// the desk puts what it writes for the librarian (exports, saved PDFs).
QString documentsFolder();

// Claims "<name>_yyyyMMdd_HHmmss.xlsx" in the folder (with _2, _3, ... when
// an earlier export holds that name) by creating it empty; empty when the
// folder is missing or takes no new file.
QString claimFreshWorkbook(const QString& folder, const QString& name, const QDateTime& now);

// The workbook goes into documentsFolder() as
// "<listName>_yyyyMMdd_HHmmss.xlsx" (a fresh name if that one is taken), so
// it is still there after a restart. When no program opens it, the file
// stays and the message names it on its second line.
// Every cell is a text cell, so a book number keeps its leading zeros and a
// memo beginning with "=" is never evaluated. Afterwards the grid stands on
// its first shown record. Returns the file handed to the spreadsheet
// program; empty when the librarian said No or nothing could take it.
// folder: where the workbook goes (DeskServices::exportFolder); empty: the
// documents folder.
QString ExportGridToExcel(ResultGrid& grid, Modal& modal, const QString& listName, const QDateTime& now,
                          const SpreadsheetOpener& open, const QString& folder = QString());

}  // namespace ui
