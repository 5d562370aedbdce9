#include "ui/ExportGridToExcel.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>
#include <QVector>
#include <xlsxwriter.h>

#include "core/Log.h"
#include "ui/Modal.h"
#include "ui/ResultGrid.h"

namespace ui {

namespace {

const QString CannotStart = QStringLiteral("Excelを起動できません。");

// The visible columns in the order the grid shows them.
QVector<int> shownColumns(const ResultGrid& grid) {
    QVector<int> out;
    const QHeaderView* header = grid.view()->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (grid.isColumnVisible(c)) out << c;
    }
    return out;
}

// The column's width on screen in the spreadsheet's unit, the width of the
// digit 0, so that the sheet column holds what the grid column holds.
double charsWide(const ResultGrid& grid, int column) {
    const int digit = qMax(1, QFontMetrics(grid.view()->font()).horizontalAdvance(QLatin1Char('0')));
    return qMax(1, qRound(double(grid.view()->columnWidth(column)) / digit));
}

}  // namespace

QString claimFreshWorkbook(const QString& folder, const QString& name, const QDateTime& now) {
    if (folder.isEmpty() || !QDir(folder).exists()) return QString();
    const QString stem = QDir(folder).filePath(name + now.toString(QStringLiteral("_yyyyMMdd_HHmmss")));
    for (int n = 1; n < 100; ++n) {
        const QString path = stem + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + QStringLiteral(".xlsx");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return path;
        if (!f.exists()) return QString();
    }
    return QString();
}


QString documentsFolder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QDir(docs).exists()) return docs;
    return QDir::homePath();
}

bool openWithDesktop(const QString& file) { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); }

QString ExportGridToExcel(ResultGrid& grid, Modal& modal, const QString& listName, const QDateTime& now,
                          const SpreadsheetOpener& open, const QString& chosenFolder) {
    if (modal.message(&grid, MsgKind::Information, QStringLiteral("Excelに出力しますか？"), Buttons::YesNo) != Answer::Yes)
        return QString();

    // In the documents folder, so the librarian finds it again after a
    // restart; never the working folder, which holds the desk's own database.
    const QString folder = chosenFolder.isEmpty() ? documentsFolder() : chosenFolder;
    const QString path = claimFreshWorkbook(folder, listName, now);
    lxw_workbook* book = path.isEmpty() ? nullptr : workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = nullptr;
    if (book) {
        sheet = workbook_add_worksheet(book, listName.toUtf8().constData());
        if (!sheet) sheet = workbook_add_worksheet(book, nullptr);  // a name the sheet tab cannot carry
    }
    if (!sheet) {
        if (book) workbook_close(book);
        if (!path.isEmpty()) QFile::remove(path);
        core::log::write(QStringLiteral("出力"), QStringLiteral("%1 を書けませんでした（%2）")
                                                     .arg(listName, path.isEmpty() ? folder : path));
        modal.info(&grid, CannotStart);
        return QString();
    }

    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    const QVector<int> columns = shownColumns(grid);
    for (int i = 0; i < columns.size(); ++i) {
        const int c = columns.at(i);
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), charsWide(grid, c), nullptr);
        worksheet_write_string(sheet, 0, lxw_col_t(i), grid.column(c).caption.toUtf8().constData(), bold);
    }
    worksheet_freeze_panes(sheet, 1, 0);

    // The rows as the grid shows them: its order, without those its filter
    // boxes hide. Every value goes in as text, never as a number or formula.
    lxw_row_t sheetRow = 1;
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (!grid.isRowShown(r)) continue;
        for (int i = 0; i < columns.size(); ++i) {
            const QByteArray text = grid.displayText(r, columns.at(i)).toUtf8();
            if (worksheet_write_string(sheet, sheetRow, lxw_col_t(i), text.constData(), nullptr) != LXW_NO_ERROR) {
                const core::Row& record = grid.rows().at(r);
                modal.info(&grid, QStringLiteral("エラー発生　レコードID ") + (record.size() > 0 ? record.text(0) : QString()));
                break;
            }
        }
        ++sheetRow;
    }

    for (int r = 0; r < grid.rowCount(); ++r) {
        if (grid.isRowShown(r)) {
            grid.setCurrentRow(r);
            break;
        }
    }

    // The file is written only here; a folder that refuses it, or no
    // program to take it, leaves nothing behind.
    if (workbook_close(book) != LXW_NO_ERROR) {
        QFile::remove(path);
        core::log::write(QStringLiteral("出力"), QStringLiteral("%1 を書けませんでした").arg(path));
        modal.info(&grid, CannotStart);
        return QString();
    }
    if (!open || !open(path)) {
        // The workbook is whole: it stays, and the librarian is told where.
        core::log::write(QStringLiteral("出力"), QStringLiteral("%1 を開くプログラムがありません").arg(path));
        modal.info(&grid, CannotStart + QStringLiteral("\nファイルは %1 に保存しました。").arg(QDir::toNativeSeparators(path)));
        return QString();
    }
    return path;
}

}  // namespace ui
