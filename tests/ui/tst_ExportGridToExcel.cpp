// The spreadsheet export of a grid: the workbook is read back from the
// written .xlsx and compared with what the grid shows.
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "support/ScriptedModal.h"
#include "support/Xlsx.h"
#include "ui/ExportGridToExcel.h"
#include "ui/Modal.h"
#include "ui/ResultGrid.h"

namespace {

// Each case builds an Export, loads rows, calls run() and reads the file it names back through
// XlsxSheet. Message boxes go to a ScriptedModal and the launch is replaced by a callback that
// records the path, so a case can check what was asked and what was handed over. The state the
// cases share is the HOME variable: init() points it at a fresh folder before the case body, and
// the workbook lands under it. The clock passed to the export is fixed, which makes the file name
// predictable.
const QString Ask = QStringLiteral("Excelに出力しますか？");
const QString CannotStart = QStringLiteral("Excelを起動できません。");
const QStringList Titles{"図書番号", "書名", "返却予定日", "利用者番号", "メモ"};

// A grid like the reservation list: a book number with its seven digits, a
// hidden column between shown ones, a date in the grid's form, a
// calculated column and a memo.
struct Export {
    // Declared before modal, which is given its address, so it is destroyed after modal.
    ScriptedModal script;
    ui::Modal modal;
    ui::ResultGrid grid;
    QStringList opened;  // files handed to the spreadsheet program
    // The callback reads this when it is called, so a case may change it at any point before
    // run().
    bool programTakesFile = true;

    Export() {
        modal.setScript(&script);
        auto column = [](const char* field, const char* caption, int width, const char* format = "") {
            ui::GridColumn c;
            c.field = QString::fromUtf8(field);
            c.caption = QString::fromUtf8(caption);
            c.width = width;
            c.format = QString::fromUtf8(format);
            return c;
        };
        // This one sits at grid index 2 and is not exported. From there on grid and sheet
        // positions differ: grid column 3 is sheet column 2.
        ui::GridColumn number = column("yoyaku_No", "予約番号", 0);
        number.visible = false;
        ui::GridColumn user = column("", "利用者番号", 90);
        // The value comes from seito_No, a field of the row that has no grid column. The exporter
        // has to go through calc to get it, as the column's own field name is empty.
        user.calc = [](const core::Row& r) { return r.text(QStringLiteral("seito_No")); };
        // The formats decide the expected cell text: 123 becomes 0000123 and 2026-12-20 becomes
        // 2026/12/20.
        grid.setColumns({column("Book_ID", "図書番号", 80, "0000000"), column("syomei2", "書名", 240), number,
                         column("henkyakuyotei", "返却予定日", 100, "yyyy/MM/dd"), user, column("Memo", "メモ", 200)});
        grid.resize(900, 300);
        grid.show();
    }

    // Values are matched to names by position, so each inner list needs six entries in the order
    // below, the hidden yoyaku_No and the column-less seito_No included.
    void setRows(const QVector<QVector<QVariant>>& values) {
        auto names = QSharedPointer<const QStringList>::create(
            QStringList{"Book_ID", "syomei2", "yoyaku_No", "henkyakuyotei", "seito_No", "Memo"});
        QVector<core::Row> rows;
        for (const auto& v : values) rows << core::Row(names, v);
        grid.setRows(core::Rows(*names, rows));
    }
    // The rows hold the awkward values: a memo that looks like a formula, angle brackets that XML
    // must escape, digits with leading zeros, and a due date missing once as a null QVariant and
    // once as an empty string.
    void setThreeRows() {
        setRows({{123, QStringLiteral("吾輩は猫である"), 1, QStringLiteral("2026-12-20"), QStringLiteral("10101"),
                  QStringLiteral("=SUM(A1:A3)")},
                 {4567, QStringLiteral("ロミオ＆ジュリエット <新訳>"), 2, QVariant(), QStringLiteral("10102"), QString()},
                 {1234567, QStringLiteral("こころ"), 3, QString(), QStringLiteral("00123"), QStringLiteral("0012")}});
    }

    // Gives back the exporter's result: the path of the workbook, or an empty string when the
    // export was declined, failed or was not taken by the program.
    QString run() {
        return ui::ExportGridToExcel(grid, modal, QStringLiteral("予約状況"), QDateTime(QDate(2026, 12, 14), QTime(15, 30)),
                                     [this](const QString& file) {
                                         // Recorded before the answer is given, so a file the
                                         // program turns down is listed too.
                                         opened << file;
                                         return programTakesFile;
                                     });
    }
};

}  // namespace

// QtTest runs init() and cleanup() around each data row as well, so both rows of nothingLeftBehind
// get their own folder.
class tst_ExportGridToExcel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        systemTemp_ = QDir::tempPath();
        home_ = qgetenv("HOME");
    }
    // Each case has a home folder of its own, without a documents folder.
    void init() {
        // Assigning the new folder destroys the previous QTemporaryDir, which deletes its folder
        // and the workbooks in it. The template starts from the saved system path, and
        // QTemporaryDir replaces the six X with random characters.
        temp_ = std::make_unique<QTemporaryDir>(systemTemp_ + QStringLiteral("/exportXXXXXX"));
        qputenv("HOME", temp_->path().toLocal8Bit());
    }
    // Runs after a failed case too, so a changed HOME does not leak into the next one.
    void cleanup() { qputenv("HOME", home_); }

    void writesWhatTheGridShows();
    void emptyGridGivesTheTitleRowOnly();
    void followsTheFilterBoxes();
    void nothingLeftBehind_data();
    void nothingLeftBehind();
    void recordThatCannotBeWritten();
    void eachExportAFreshFile();
    void noProgramKeepsTheFileAndNamesIt();
    void documentsFolderWhenThereIsOne();

private:
    // Lists plain files directly in the home folder; subfolders and what they hold are not
    // counted.
    QStringList tempFiles() const { return QDir(temp_->path()).entryList(QDir::Files); }

    QString systemTemp_;
    QByteArray home_;
    std::unique_ptr<QTemporaryDir> temp_;
};

void tst_ExportGridToExcel::writesWhatTheGridShows() {
    Export e;
    e.setThreeRows();
    // Starts away from the first row, so that the last check of this case shows the export moved
    // the current row to 0.
    e.grid.setCurrentRow(2);

    const QString file = e.run();
    QCOMPARE(file, QDir(temp_->path()).filePath(QStringLiteral("予約状況_20261214_153000.xlsx")));
    QCOMPARE(e.opened, QStringList{file});
    QCOMPARE(e.script.texts(), QStringList{Ask});
    QCOMPARE(e.script.messages.first().kind, ui::MsgKind::Information);
    QCOMPARE(e.script.messages.first().buttons, ui::Buttons::YesNo);

    const XlsxSheet sheet = XlsxSheet::read(file);
    QVERIFY(sheet.ok);
    // The title row and three records.
    QCOMPARE(sheet.rows.size(), 4);
    QCOMPARE(sheet.row(0, 5), Titles);
    QCOMPARE(sheet.row(1, 5), (QStringList{"0000123", "吾輩は猫である", "2026/12/20", "10101", "=SUM(A1:A3)"}));
    QCOMPARE(sheet.row(2, 5), (QStringList{"0004567", "ロミオ＆ジュリエット <新訳>", "", "10102", ""}));
    QCOMPARE(sheet.row(3, 5), (QStringList{"1234567", "こころ", "", "00123", "0012"}));
    // Text cells only: leading zeros kept, the memo never evaluated.
    QVERIFY(!sheet.cellTypes.isEmpty());
    // In the xlsx format "s" marks a cell whose text is kept in the shared string table; a number
    // would carry another type. The check above keeps this loop from passing on an empty list.
    for (const QString& t : sheet.cellTypes) QCOMPARE(t, QStringLiteral("s"));
    QCOMPARE(sheet.formulas, 0);
    QCOMPARE(sheet.boldCells, (QStringList{"A1", "B1", "C1", "D1", "E1"}));
    // A2 is the first cell that scrolls, so the titles in row 1 stay in view.
    QCOMPARE(sheet.frozen, QStringLiteral("A2"));

    // Each sheet column as wide as its grid column, counted in digits.
    QCOMPARE(sheet.widths.size(), 5);
    // Turns pixels into the sheet's unit. With a digit 8 pixels wide, a grid column of 80 pixels
    // should come out near 10.
    const int digit = QFontMetrics(e.grid.view()->font()).horizontalAdvance(QLatin1Char('0'));
    // Grid indexes of the exported columns, without the hidden 2; the position in this list is the
    // sheet column.
    const QList<int> shown{0, 1, 3, 4, 5};
    for (int i = 0; i < shown.size(); ++i) {
        const double expected = double(e.grid.view()->columnWidth(shown.at(i))) / digit;
        QVERIFY2(qAbs(sheet.widths.value(i) - expected) < 1.5,
                 qPrintable(QStringLiteral("column %1: %2 for %3").arg(i).arg(sheet.widths.value(i)).arg(expected)));
    }
    // The grid widths are 240 and 80, a ratio of three, so equal default widths in the sheet would
    // fail here.
    QVERIFY(sheet.widths.value(1) > 2 * sheet.widths.value(0));

    QCOMPARE(e.grid.currentRow(), 0);
}

void tst_ExportGridToExcel::emptyGridGivesTheTitleRowOnly() {
    Export e;
    e.setRows({});
    const XlsxSheet sheet = XlsxSheet::read(e.run());
    QVERIFY(sheet.ok);
    QCOMPARE(sheet.rows.size(), 1);
    QCOMPARE(sheet.row(0, 5), Titles);
    // No second message: an empty grid is not treated as an error.
    QCOMPARE(e.script.texts(), QStringList{Ask});
}

void tst_ExportGridToExcel::followsTheFilterBoxes() {
    Export e;
    e.grid.setFilterRow(true);
    e.setThreeRows();
    e.grid.filterBox(0)->setText(QStringLiteral("456"));  // 0004567 and 1234567
    QVERIFY(!e.grid.isRowShown(0));
    // Row numbers count the unfiltered rows, so this is 1234567. After the export the current row
    // must be 1, since row 0 is filtered out.
    e.grid.setCurrentRow(2);

    const XlsxSheet sheet = XlsxSheet::read(e.run());
    QVERIFY(sheet.ok);
    QCOMPARE(sheet.rows.size(), 3);
    QCOMPARE(sheet.row(1, 5).first(), QStringLiteral("0004567"));
    QCOMPARE(sheet.row(2, 5).first(), QStringLiteral("1234567"));
    // The first record the librarian can see.
    QCOMPARE(e.grid.currentRow(), 1);
}

void tst_ExportGridToExcel::nothingLeftBehind_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("programTakesFile");
    QTest::addColumn<bool>("folderMissing");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("offered");  // files offered to the spreadsheet program
    // The program would take the file in both rows, so the empty result comes from the answer or
    // from the folder.
    QTest::newRow("No to the question") << false << true << false << QStringList{Ask} << 0;
    QTest::newRow("no home folder") << true << true << true << QStringList{Ask, CannotStart} << 0;
}

void tst_ExportGridToExcel::nothingLeftBehind() {
    QFETCH(bool, yes);
    QFETCH(bool, programTakesFile);
    QFETCH(bool, folderMissing);
    QFETCH(QStringList, messages);
    QFETCH(int, offered);
    Export e;
    e.setThreeRows();
    e.programTakesFile = programTakesFile;
    e.script.answers << (yes ? ui::Answer::Yes : ui::Answer::No);
    // This folder is never created, so the workbook has nowhere to go. It must be set after init()
    // and before run().
    if (folderMissing) qputenv("HOME", (temp_->path() + QStringLiteral("/gone")).toLocal8Bit());
    // Taken beforehand to catch an export that falls back to the current directory.
    const QStringList workingFolder = QDir::current().entryList(QDir::Files);

    QCOMPARE(e.run(), QString());
    QCOMPARE(e.script.texts(), messages);
    QCOMPARE(e.opened.size(), offered);
    for (const QString& f : e.opened) QVERIFY(!QFileInfo::exists(f));
    QCOMPARE(tempFiles(), QStringList());
    QCOMPARE(QDir::current().entryList(QDir::Files), workingFolder);
}

// A cell the workbook refuses (more text than a cell holds) is reported with
// the record's first field; the rest of that record is skipped and the
// following records keep their own rows.
void tst_ExportGridToExcel::recordThatCannotBeWritten() {
    Export e;
    // Excel allows 32767 characters in a cell, so the title of 33000 in the second record is
    // refused.
    e.setRows({{11, QStringLiteral("坊っちゃん"), 1, QString(), QStringLiteral("10101"), QStringLiteral("a")},
               {12, QString(33000, QChar(0x3042)), 2, QStringLiteral("2026-12-20"), QStringLiteral("10102"), QStringLiteral("b")},
               {13, QStringLiteral("三四郎"), 3, QString(), QStringLiteral("10103"), QStringLiteral("c")}});

    const QString file = e.run();
    // The message names the raw value 12, not the formatted 0000012.
    QCOMPARE(e.script.texts(), (QStringList{Ask, QStringLiteral("エラー発生　レコードID 12")}));
    QCOMPARE(e.opened, QStringList{file});
    const XlsxSheet sheet = XlsxSheet::read(file);
    QVERIFY(sheet.ok);
    QCOMPARE(sheet.rows.size(), 4);
    QCOMPARE(sheet.row(1, 5), (QStringList{"0000011", "坊っちゃん", "", "10101", "a"}));
    // The number was written before the title failed; the date, user and memo after it stay blank
    // although the record has them.
    QCOMPARE(sheet.row(2, 5), (QStringList{"0000012", "", "", "", ""}));
    QCOMPARE(sheet.row(3, 5), (QStringList{"0000013", "三四郎", "", "10103", "c"}));
}

void tst_ExportGridToExcel::eachExportAFreshFile() {
    Export e;
    e.setThreeRows();
    const QString first = e.run();
    const QString second = e.run();
    // Both runs use the same fixed time, so the names collide and the second gets _2. The first
    // file must still read back afterwards.
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("予約状況_20261214_153000_2.xlsx"));
    QVERIFY(XlsxSheet::read(first).ok);
    QVERIFY(XlsxSheet::read(second).ok);
    QCOMPARE(tempFiles().size(), 2);
}

void tst_ExportGridToExcel::noProgramKeepsTheFileAndNamesIt() {
    Export e;
    e.setThreeRows();
    e.programTakesFile = false;
    // The result is empty although the file exists, so the expected path is built by hand below.
    QCOMPARE(e.run(), QString());
    const QString file = QDir(temp_->path()).filePath(QStringLiteral("予約状況_20261214_153000.xlsx"));
    QCOMPARE(e.opened, QStringList{file});
    QCOMPARE(e.script.texts(), (QStringList{Ask, CannotStart + QStringLiteral("\nファイルは ") + file +
                                                    QStringLiteral(" に保存しました。")}));
    // The workbook is whole and stays where the message says.
    const XlsxSheet sheet = XlsxSheet::read(file);
    QVERIFY(sheet.ok);
    QCOMPARE(sheet.rows.size(), 4);
}

void tst_ExportGridToExcel::documentsFolderWhenThereIsOne() {
    // Made before run(), because the exporter prefers this folder to the bare home folder when it
    // exists.
    QVERIFY(QDir(temp_->path()).mkdir(QStringLiteral("Documents")));
    Export e;
    e.setThreeRows();
    const QString file = e.run();
    QCOMPARE(file, QDir(temp_->path() + QStringLiteral("/Documents")).filePath(QStringLiteral("予約状況_20261214_153000.xlsx")));
    QVERIFY(XlsxSheet::read(file).ok);
}

QTEST_MAIN(tst_ExportGridToExcel)
#include "tst_ExportGridToExcel.moc"
