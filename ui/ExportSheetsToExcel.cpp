/*
 * Asks the librarian, then builds a workbook from prepared sheets of cells and hands the file to a
 * spreadsheet program. The path is claimed first as an empty file, the sheets are filled in
 * memory, and closing the book writes them to that path. One flag carries a failure from any step
 * to a single exit that removes the file, logs and tells the librarian. An empty result means a
 * refusal, a failed write or a file that was saved but not opened.
 */
#include "ui/ExportSheetsToExcel.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <xlsxwriter.h>

#include "core/Log.h"
#include "ui/Modal.h"

namespace ui {

namespace {

const QString CannotStart = QStringLiteral("Excelを起動できません。");

// What a sheet's tab may carry.
QString tabName(const QString& name, int index) {
    // Seven characters a tab cannot carry become "_", so "2024/05" gives "2024_05". The cut to 31
    // characters comes before the trim, so a space left at the cut goes too. An empty name at
    // index 2 becomes "Sheet3".
    QString n = name;
    for (const QChar c : QStringLiteral("[]:*?/\\")) n.replace(c, QLatin1Char('_'));
    n = n.left(31).trimmed();
    return n.isEmpty() ? QStringLiteral("Sheet%1").arg(index + 1) : n;
}

// Goes by the stored type, not by whether the value converts: a string "00123" stays text and
// keeps its zeros.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

}  // namespace

QString ExportSheetsToExcel(const QVector<Sheet>& sheets, Modal& modal, QWidget* parent, const QString& bookName,
                            const QDateTime& now, const SpreadsheetOpener& open, const QString& chosenFolder) {
    if (modal.message(parent, MsgKind::Information, QStringLiteral("Excelに出力しますか？"), Buttons::YesNo) != Answer::Yes)
        return QString();

    const QString folder = chosenFolder.isEmpty() ? documentsFolder() : chosenFolder;
    const QString path = claimFreshWorkbook(folder, bookName, now);
    lxw_workbook* book = path.isEmpty() ? nullptr : workbook_new(QFile::encodeName(path).constData());
    bool written = book != nullptr;

    // One format per kind of cell: bold or not, and the decimals of a number.
    QHash<int, lxw_format*> formats;
    auto format = [&](bool bold, int decimals, bool number) -> lxw_format* {
        // Bit 0 is bold, bit 1 number, the rest the decimals: a bold number with 2 decimals has
        // key 1 + 2 + 8 = 11 and the format "0.00". Cells with the same key share one format,
        // which the book owns.
        const int key = (bold ? 1 : 0) | (number ? 2 : 0) | (decimals << 2);
        if (!bold && (!number || decimals == 0)) return nullptr;
        if (formats.contains(key)) return formats.value(key);
        lxw_format* f = workbook_add_format(book);
        if (bold) format_set_bold(f);
        if (number && decimals > 0)
            format_set_num_format(f, (QStringLiteral("0.") + QString(decimals, QLatin1Char('0'))).toUtf8().constData());
        formats.insert(key, f);
        return f;
    };

    for (int s = 0; written && s < sheets.size(); ++s) {
        const Sheet& sheet = sheets.at(s);
        lxw_worksheet* ws = workbook_add_worksheet(book, tabName(sheet.name, s).toUtf8().constData());
        // A null name lets the library number the tab itself, for instance when two sheets have
        // the same name.
        if (!ws) ws = workbook_add_worksheet(book, nullptr);
        if (!ws) {
            written = false;
            break;
        }
        for (int c = 0; c < sheet.widths.size(); ++c)
            if (sheet.widths.at(c) > 0) worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheet.widths.at(c), nullptr);
        if (sheet.frozenRows > 0) worksheet_freeze_panes(ws, lxw_row_t(sheet.frozenRows), 0);
        for (int r = 0; written && r < sheet.rows.size(); ++r) {
            const QVector<SheetCell>& row = sheet.rows.at(r);
            for (int c = 0; c < row.size(); ++c) {
                const SheetCell& cell = row.at(c);
                // The cell stays blank and later cells keep their columns.
                if (cell.value.isNull()) continue;
                lxw_error e;
                if (isNumber(cell.value))
                    e = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), cell.value.toDouble(),
                                               format(cell.bold, cell.decimals, true));
                else
                    e = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cell.value.toString().toUtf8().constData(),
                                               format(cell.bold, 0, false));
                if (e != LXW_NO_ERROR) {
                    // The break leaves only this row; the cleared flag ends the two outer loops.
                    written = false;
                    break;
                }
            }
        }
    }

    // The file is written only here; a folder that refuses it, or no
    // program to take it, leaves nothing behind.
    if (book && workbook_close(book) != LXW_NO_ERROR) written = false;
    if (!written) {
        if (!path.isEmpty()) QFile::remove(path);
        core::log::write(QStringLiteral("出力"), QStringLiteral("%1 を書けませんでした（%2）").arg(bookName, path.isEmpty() ? folder : path));
        modal.info(parent, CannotStart);
        return QString();
    }
    if (!open || !open(path)) {
        // The workbook is whole: it stays, and the librarian is told where.
        core::log::write(QStringLiteral("出力"), QStringLiteral("%1 を開くプログラムがありません").arg(path));
        modal.info(parent, CannotStart + QStringLiteral("\nファイルは %1 に保存しました。").arg(QDir::toNativeSeparators(path)));
        return QString();
    }
    return path;
}

}  // namespace ui
