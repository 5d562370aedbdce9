// Overdue books by class: the list of the window "延滞・督促" and its class
// filter, the homeroom teachers' list and the pupils' slips read back from
// the PDF the preview saves, the reminders counted when slips are printed,
// the export, the main window's button and the counter's red line.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include "app/U_Main2.h"
#include "circulation/CirculationFixture.h"
#include "core/Library.h"
#include "printing/PrintFixture.h"
#include "reports/OverdueReports.h"
#include "reports/U_Overdue.h"
#include "support/Find.h"
#include "support/Layout.h"
#include "support/Xlsx.h"
#include "ui/ResultGrid.h"

namespace {

// Both texts stand once on each slip, so counting them in a PDF counts the slips.
const QString Heading = QStringLiteral("図書館からのお知らせ");
const QString Message = QStringLiteral("返却期限が過ぎています。図書館に返してください。");

// Two classes and a pupil without one; the clock stands at 2025-06-10.
//   1年1組: 10101 青木 with three overdue books (1, 2, 3), 10102 井上 with
//           one due yesterday (4);
//   1年2組: 10201 佐藤 with one overdue (5) and one due today (6),
//           10202 田中 whose only loan came back late (7);
//   none:   20001 鈴木 with one overdue (8).
struct Overdue : PrintFixture {
    QStringList opened;  // workbooks handed to the spreadsheet program

    // Without classes the pupils keep their class codes 1 and 2, but no class has such a code;
    // these pupils must then be treated like the one who has none.
    explicit Overdue(bool withClasses = true) {
        // Code 2 goes in before code 1, so a list that followed the order of entry would show.
        if (withClasses)
            t.lib().execute(QStringLiteral("INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (2, '1年2組'), (1, '1年1組')"));
        pupil(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木　一郎"), 1);
        pupil(QStringLiteral("000002"), QStringLiteral("10102"), QStringLiteral("井上　花子"), 1);
        pupil(QStringLiteral("000003"), QStringLiteral("10201"), QStringLiteral("佐藤　健"), 2);
        pupil(QStringLiteral("000004"), QStringLiteral("10202"), QStringLiteral("田中　優"), 2);
        // A null class code, unlike a code that no class has.
        pupil(QStringLiteral("000005"), QStringLiteral("20001"), QStringLiteral("鈴木　一"), QVariant());
        const char* titles[] = {"はらぺこあおむし", "ぐりとぐら", "スイミー", "こころ", "坊っちゃん", "三四郎", "吾輩は猫である",
                                "銀河鉄道の夜"};
        for (int b = 1; b <= 8; ++b) book(b, QString::fromUtf8(titles[b - 1]));
        // On 2025-06-10 the open loans are late by 26 (book 1), 17 (2), 7 (3), 1 (4), 14 (5), 0
        // (6) and 12 days (8). Many expected lists below follow from these numbers. Book 3 is
        // entered before book 2, so that sorting by due date can be told from the order of entry.
        loan(1, QStringLiteral("000001"), QStringLiteral("2025-05-01"), QStringLiteral("2025-05-15"));
        loan(3, QStringLiteral("000001"), QStringLiteral("2025-05-20"), QStringLiteral("2025-06-03"));
        loan(2, QStringLiteral("000001"), QStringLiteral("2025-05-10"), QStringLiteral("2025-05-24"));
        loan(4, QStringLiteral("000002"), QStringLiteral("2025-05-26"), QStringLiteral("2025-06-09"));
        loan(5, QStringLiteral("000003"), QStringLiteral("2025-05-13"), QStringLiteral("2025-05-27"));
        loan(6, QStringLiteral("000003"), QStringLiteral("2025-05-27"), QStringLiteral("2025-06-10"));
        loan(7, QStringLiteral("000004"), QStringLiteral("2025-05-01"), QStringLiteral("2025-05-15"), QStringLiteral("2025-06-05"));
        loan(8, QStringLiteral("000005"), QStringLiteral("2025-05-15"), QStringLiteral("2025-05-29"));
        // Takes the place of the spreadsheet program: the path is noted for the test and success
        // reported, so no program is started.
        window().openSpreadsheet = [this](const QString& file) {
            opened << file;
            return true;
        };
        // This desk's 保存先フォルダ, inside the test's own folder.
        QDir().mkpath(exports());
        // Exports go to the folder made just above and disappear with the fixture's other files.
        desk().library->options().storeExportFolder(exports());
    }
    QString exports() const { return file(QStringLiteral("exports")); }

    TOverdue& window() { return *desk().overdue; }
    ui::ResultGrid& grid() { return *window().DBGrid1; }

    // mihenkyakuSU stays 0 even for pupils who get loans afterwards, so the window's rows have to
    // come from the loans themselves and not from this count.
    void pupil(const QString& nameId, const QString& seitoNo, const QString& name, const QVariant& cls) {
        t.lib().execute(QStringLiteral("INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU, syozoku_ID) "
                                       "VALUES (:n, :s, :m, 0, :c)"),
                        {{QStringLiteral("n"), nameId}, {QStringLiteral("s"), seitoNo}, {QStringLiteral("m"), name},
                         {QStringLiteral("c"), cls}});
    }
    // An empty return date makes an open loan: flag '1' and no return date. With a date the loan
    // is closed and the flag blank. seitoNo is left empty in the loan, so the number shown in the
    // list must come from the pupil's own record.
    void loan(qint64 bookId, const QString& nameId, const QString& lent, const QString& due,
              const QString& returned = QString()) {
        t.lib().execute(QStringLiteral("INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, "
                                       "henkyakubi, kashiFlg) VALUES (:b, :n, '', :due, :lent, :ret, :flag)"),
                        {{QStringLiteral("b"), bookId},
                         {QStringLiteral("n"), nameId},
                         {QStringLiteral("due"), due},
                         {QStringLiteral("lent"), lent},
                         {QStringLiteral("ret"), returned.isEmpty() ? QVariant() : QVariant(returned)},
                         {QStringLiteral("flag"), returned.isEmpty() ? QStringLiteral("1") : QString()}});
    }
    // n more pupils of 1年2組, each with one overdue book (from book 100).
    void morePupils(int n) {
        for (int i = 0; i < n; ++i) {
            const QString id = QStringLiteral("1000%1").arg(i, 2, 10, QLatin1Char('0'));
            pupil(id, QStringLiteral("103%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("生徒%1").arg(i), 2);
            book(100 + i, QStringLiteral("本%1").arg(i));
            loan(100 + i, id, QStringLiteral("2025-05-01"), QStringLiteral("2025-05-15"));
        }
    }

    // Opens the window as the main window does (the list shows at once).
    void open() {
        window().resize(1200, 700);
        window().show();
    }
    void close() { window().hide(); }

    // The books of the rows the grid shows, top to bottom.
    QStringList books() {
        QStringList out;
        for (int r = 0; r < grid().rowCount(); ++r)
            if (grid().isRowShown(r)) out << grid().displayText(r, 3).right(1);
        return out;
    }
    // Finds a column by its title, hidden columns included, so tests do not depend on positions.
    // Gives -1 if no column has the title.
    int column(const QString& caption) {
        for (int c = 0; c < grid().columnCount(); ++c)
            if (grid().column(c).caption == caption) return c;
        return -1;
    }
    QString cell(int row, const QString& caption) { return grid().displayText(row, column(caption)); }

    // Presses the button, lets the fixture save the preview under the given name and reads the PDF
    // back. Null means that nothing was printed; callers check for it before using the text.
    std::unique_ptr<PdfText> print(QPushButton* button, const QString& name) {
        const QString pdf = file(name);
        if (!printToPdf([button] { button->click(); }, pdf)) return nullptr;
        return std::make_unique<PdfText>(pdf);
    }
    // One row of tokusoku is one reminder of one loan, so a slip with three books adds three.
    qint64 reminders() { return t.lib().scalar(QStringLiteral("SELECT COUNT(*) FROM tokusoku")).toLongLong(); }
};

}  // namespace

class tst_overdue : public QObject {
    Q_OBJECT
private slots:
    void schemaHasTheReminderTableAndOpenLoanIndex();
    void listRowsAndOrder();
    void leastDaysDecideTheRows_data();
    void leastDaysDecideTheRows();
    void classFilter();
    void printsTakeTheBoxesAsTheyStand_data();
    void printsTakeTheBoxesAsTheyStand();
    void slipWithoutTitlesNamesEachBook();
    void staffAfterTheClasses();
    void baseDateKeepsTheYearTyped_data();
    void baseDateKeepsTheYearTyped();
    void libraryWithoutClasses();
    void titleClickSortsAndFiltersCount();
    void teacherListPagesPerClass();
    void teacherListLongClassKeepsItsHeadOnEveryPage();
    void teacherListWithoutTitles();
    void slipsSixToAPageOnePerPupil_data();
    void slipsSixToAPageOnePerPupil();
    void slipsCountAsRemindersWhenPrinted();
    void previewOnlyLookedAtCountsNothing();
    void nothingToPrint();
    void exportAsShown();
    void mainWindowButton();
    void counterRedLine();
};

void tst_overdue::schemaHasTheReminderTableAndOpenLoanIndex() {
    Overdue f;
    QVERIFY(f.t.lib().hasColumn(QStringLiteral("tokusoku"), QStringLiteral("AutoID")));
    QVERIFY(f.t.lib().hasColumn(QStringLiteral("tokusoku"), QStringLiteral("tokusokubi")));
    // The schema step runs at every start: a second run changes nothing.
    f.desk().makeTable.MakeTBL();
    // The list reads the open loans through the partial index, not the ledger.
    QString plan;
    // The flag is written as a literal because SQLite uses a partial index only where the query's
    // own conditions imply that of the index.
    for (const store::Row& r : f.t.lib().query(QStringLiteral(
             "EXPLAIN QUERY PLAN SELECT k.AutoID FROM kashibo k WHERE k.kashiFlg='1' AND k.henkyakuyotei < '2025-06-10'")))
        plan += r.text(3) + QLatin1Char('\n');
    QVERIFY2(plan.contains(QStringLiteral("kashibo_open_due")), qPrintable(plan));
}

void tst_overdue::listRowsAndOrder() {
    Overdue f;
    f.open();
    TOverdue& w = f.window();
    QCOMPARE(w.windowTitle(), QStringLiteral("延滞・督促"));
    QCOMPARE(w.DateEdit1->date(), QDate(2025, 6, 10));
    QCOMPARE(w.DateEdit1->displayFormat(), QStringLiteral("yyyy/MM/dd"));
    QCOMPARE(w.SpinEdit1->value(), 1);
    QCOMPARE(w.ComboBox1->currentText(), QStringLiteral("すべて"));
    QCOMPARE(w.CheckBox1->text(), QStringLiteral("書名を印刷しない"));
    QCOMPARE(w.Button1->text(), QStringLiteral("表示"));
    QCOMPARE(w.Button2->text(), QStringLiteral("一覧印刷"));
    QCOMPARE(w.Button3->text(), QStringLiteral("督促状印刷"));
    QCOMPARE(w.Button4->text(), QStringLiteral("エクセル出力"));
    QCOMPARE(w.BitBtn1->text(), QStringLiteral("閉じる(&C)"));

    // Class code, operational number, due date; the pupil without a class
    // last; the book due today and the one returned late are not listed.
    QCOMPARE(f.books(), (QStringList{"1", "2", "3", "4", "5", "8"}));
    QStringList captions;
    // Hidden columns are passed over: only what the librarian sees is compared.
    for (int c = 0; c < f.grid().columnCount(); ++c)
        if (f.grid().isColumnVisible(c)) captions << f.grid().column(c).caption;
    QCOMPARE(captions, (QStringList{"クラス", "利用者番号", "氏名", "図書番号", "書名", "貸出日", "返却予定日", "延滞日数",
                                    "督促回数", "最終督促日"}));
    QStringList first;
    for (const QString& c : captions) first << f.cell(0, c);
    // From 2025-05-15 to 2025-06-10 is 16 days in May and 10 in June, 26 in all.
    QCOMPARE(first, (QStringList{"1年1組", "10101", "青木　一郎", "0000001", "はらぺこあおむし", "2025/05/01", "2025/05/15",
                                 "26", "0", ""}));
    // Row 3 is book 4, due the day before the base date.
    QCOMPARE(f.cell(3, "延滞日数"), QStringLiteral("1"));
    QCOMPARE(f.cell(4, "クラス"), QStringLiteral("1年2組"));
    QCOMPARE(f.cell(5, "クラス"), QStringLiteral("（所属なし）"));
    // 青木 has three of the six books; 井上, 佐藤 and 鈴木 have one each. 田中 returned the only loan and is
    // not counted.
    QCOMPARE(w.LabelCount->text(), QStringLiteral("6冊 / 4人"));
    QVERIFY(f.script().messages.isEmpty());
    // Joined into one text, so that a failure names the controls that are cut off.
    QCOMPARE(clippedControls(&w).join("; "), QString());
    const QString keep = qEnvironmentVariable("KIVO_KEEP_PDF");
    if (!keep.isEmpty()) w.grab().save(QDir(keep).filePath(QStringLiteral("Overdue.png")));
}

void tst_overdue::leastDaysDecideTheRows_data() {
    QTest::addColumn<QDate>("base");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("books");
    QTest::newRow("one day") << QDate(2025, 6, 10) << 1 << QStringList{"1", "2", "3", "4", "5", "8"};
    // The limit itself counts: book 3 is exactly 7 days late and stays, book 4 with 1 day goes.
    QTest::newRow("a week") << QDate(2025, 6, 10) << 7 << QStringList{"1", "2", "3", "5", "8"};
    // Book 5 is late by exactly 14 days and stays; book 8 with 12 days goes.
    QTest::newRow("two weeks") << QDate(2025, 6, 10) << 14 << QStringList{"1", "2", "5"};
    // One day later book 6, due on 2025-06-10, is 1 day late and joins. Book 7 stays out on any
    // day, since it has been returned.
    QTest::newRow("due today counts the next day") << QDate(2025, 6, 11) << 1
                                                    << QStringList{"1", "2", "3", "4", "5", "6", "8"};
    // One more than the longest delay, the 26 days of book 1.
    QTest::newRow("nothing that long") << QDate(2025, 6, 10) << 27 << QStringList{};
    // The earliest due date is 2025-05-15, so on this day nothing was late yet.
    QTest::newRow("before any due date") << QDate(2025, 5, 1) << 1 << QStringList{};
}

void tst_overdue::leastDaysDecideTheRows() {
    QFETCH(QDate, base);
    QFETCH(int, days);
    QFETCH(QStringList, books);
    Overdue f;
    f.open();
    f.window().DateEdit1->setDate(base);
    f.window().SpinEdit1->setValue(days);
    // Changing the boxes is not enough for the list on the screen; 表示 reads them.
    f.window().Button1->click();
    QCOMPARE(f.books(), books);
    // Checks the days shown as well as the choice of rows. It passes by itself on an empty list,
    // which the comparison above has already covered.
    for (int r = 0; r < f.grid().rowCount(); ++r)
        QVERIFY(f.cell(r, "延滞日数").toInt() >= days);
}

void tst_overdue::classFilter() {
    Overdue f;
    f.open();
    QComboBox* classes = f.window().ComboBox1;
    QStringList items;
    for (int i = 0; i < classes->count(); ++i) items << classes->itemText(i);
    QCOMPARE(items, (QStringList{"すべて", "1年1組", "1年2組"}));

    // Index 0 is すべて, so 2 is the second class. Of its three loans only book 5 is late: book 6 is
    // due today and book 7 came back.
    classes->setCurrentIndex(2);
    f.window().Button1->click();
    QCOMPARE(f.books(), QStringList{"5"});
    QCOMPARE(f.window().LabelCount->text(), QStringLiteral("1冊 / 1人"));
    classes->setCurrentIndex(1);
    f.window().Button1->click();
    QCOMPARE(f.books(), (QStringList{"1", "2", "3", "4"}));

    // Shown again: today, the class kept, the classes read again.
    f.close();
    f.t.lib().execute(QStringLiteral("INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (3, '2年1組')"));
    // Set while the window is hidden; the next showing must replace it with the clock's day and
    // not keep it.
    f.window().DateEdit1->setDate(QDate(2025, 1, 1));
    f.open();
    QCOMPARE(f.window().DateEdit1->date(), QDate(2025, 6, 10));
    // すべて, the two classes from before and the new one. The choice has to survive the refilling of
    // the box.
    QCOMPARE(classes->count(), 4);
    QCOMPARE(classes->currentText(), QStringLiteral("1年1組"));
    QCOMPARE(f.books(), (QStringList{"1", "2", "3", "4"}));
}

// What the boxes say when a print or the export is pressed decides its
// rows, whether or not 表示 was pressed after they were changed.
void tst_overdue::printsTakeTheBoxesAsTheyStand_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("督促状印刷") << QStringLiteral("Button3");
    QTest::newRow("一覧印刷") << QStringLiteral("Button2");
    QTest::newRow("エクセル出力") << QStringLiteral("Button4");
}

void tst_overdue::printsTakeTheBoxesAsTheyStand() {
    QFETCH(QString, button);
    Overdue f;
    f.open();
    // The list starts with every class, so the single row found at the end can only come from the
    // button pressed below.
    QCOMPARE(f.books(), (QStringList{"1", "2", "3", "4", "5", "8"}));
    // 1年2組 chosen; 表示 not pressed.
    f.window().ComboBox1->setCurrentIndex(2);
    // The data rows give the object names of the buttons, and one test body serves all three.
    QPushButton* b = f.window().findChild<QPushButton*>(button);
    QVERIFY(b);
    if (button == QLatin1String("Button4")) {
        b->click();
        QCOMPARE(f.opened.size(), 1);
        const XlsxSheet sheet = XlsxSheet::read(f.opened.first());
        QVERIFY(sheet.ok);
        // The title row and the one loan of 佐藤.
        QCOMPARE(sheet.rows.size(), 2);
        QCOMPARE(sheet.row(1, 10).at(2), QStringLiteral("佐藤　健"));
    } else {
        auto pdf = f.print(b, QStringLiteral("chosen.pdf"));
        QVERIFY(pdf);
        // Names are stored with a full-width space, while the text read back from a PDF is
        // searched with a half-width one.
        QVERIFY2(pdf->count(QStringLiteral("佐藤 健")) >= 1, qPrintable(pdf->where(QStringLiteral("佐藤 健"))));
        for (const char* other : {"青木 一郎", "井上 花子", "鈴木 一", "1年1組"})
            QVERIFY2(pdf->find(QString::fromUtf8(other)).isEmpty(), other);
        // Only 佐藤's loan counts as reminded.
        QCOMPARE(f.reminders(), button == QLatin1String("Button3") ? 1 : 0);
    }
    // The grid shows what was printed.
    QCOMPARE(f.books(), QStringList{"5"});
    QCOMPARE(f.window().LabelCount->text(), QStringLiteral("1冊 / 1人"));
    // The days box and the base date count the same way.
    f.window().ComboBox1->setCurrentIndex(0);
    f.window().SpinEdit1->setValue(14);
    // Pressed without 表示 before it: the books late by 26, 17 and 14 days remain, and the grid
    // shows them too.
    f.window().Button3->click();
    QCOMPARE(f.books(), (QStringList{"1", "2", "5"}));
}

void tst_overdue::slipWithoutTitlesNamesEachBook() {
    Overdue f;
    f.open();
    f.window().CheckBox1->setChecked(true);
    auto pdf = f.print(f.window().Button3, QStringLiteral("numbers.pdf"));
    QVERIFY(pdf);
    // 青木's slip: each book by its number with its due date, and the count.
    for (const char* line : {"0000001 2025/05/01 2025/05/15", "0000002 2025/05/10 2025/05/24", "0000003 2025/05/20 2025/06/03",
                             "0000005 2025/05/13 2025/05/27"})
        QVERIFY2(pdf->count(QString::fromLatin1(line)) == 1, qPrintable(pdf->where(QString::fromLatin1(line).left(7))));
    QCOMPARE(pdf->count(QStringLiteral("計 3 冊")), 1);
    // 井上, 佐藤 and 鈴木 have one book each on their slips.
    QCOMPARE(pdf->count(QStringLiteral("計 1 冊")), 3);
    QVERIFY(pdf->find(QStringLiteral("はらぺこあおむし")).isEmpty());
}

// 教職員 has a code between two classes; it comes after every class, in
// the class box and in the list, and the teachers' list prints it last.
void tst_overdue::staffAfterTheClasses() {
    Overdue f;
    // 鈴木, the pupil without a class, moves to 教職員, so the group （所属なし） has nobody left and gets no
    // page.
    f.t.lib().execute(QStringLiteral("INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (3, '教職員'), (4, '2年1組');"
                                     "UPDATE Name SET syozoku_ID=3 WHERE NAME_ID='000005'"));
    // Somebody late in 2年1組 is needed, or nothing in the list would show whether the staff come
    // before or after that class.
    f.pupil(QStringLiteral("000006"), QStringLiteral("20101"), QStringLiteral("木村　陽"), 4);
    f.book(9, QStringLiteral("モモ"));
    f.loan(9, QStringLiteral("000006"), QStringLiteral("2025-05-20"), QStringLiteral("2025-06-03"));
    f.open();
    QStringList items;
    for (int i = 0; i < f.window().ComboBox1->count(); ++i) items << f.window().ComboBox1->itemText(i);
    QCOMPARE(items, (QStringList{"すべて", "1年1組", "1年2組", "2年1組", "教職員"}));
    QStringList classes;
    for (int r = 0; r < f.grid().rowCount(); ++r) classes << f.cell(r, "クラス");
    // 教職員 has code 3 and 2年1組 code 4; sorted by code alone the last two would be the other way
    // round.
    QCOMPARE(classes, (QStringList{"1年1組", "1年1組", "1年1組", "1年1組", "1年2組", "2年1組", "教職員"}));
    auto pdf = f.print(f.window().Button2, QStringLiteral("staff.pdf"));
    QVERIFY(pdf);
    // A page each for the three classes and one for the staff.
    QCOMPARE(pdf->pages, 4);
    QCOMPARE(pdf->count(QStringLiteral("2年1組"), 3), 1);
    QCOMPARE(pdf->count(QStringLiteral("教職員"), 4), 1);
}

// The base date takes the year typed, whatever year it showed.
void tst_overdue::baseDateKeepsTheYearTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::newRow("next year") << "2027/01/10" << QDate(2027, 1, 10);
    QTest::newRow("with hyphens") << "2026-12-24" << QDate(2026, 12, 24);
    // Without separators the digits have to fall into year, month and day by themselves.
    QTest::newRow("eight digits") << "20250301" << QDate(2025, 3, 1);
}

void tst_overdue::baseDateKeepsTheYearTyped() {
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    Overdue f;
    f.open();
    QDateEdit* box = f.window().DateEdit1;
    // The box is entered as with the Tab key and typed into while it still shows 2025/06/10, whose
    // year must not win over the one typed.
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box, typed);
    // Return completes the entry. In a dialog this key can also press a default button, so the
    // test makes sure afterwards that the window is still there.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->date(), date);
    // The window stays open; 表示 lists for the date typed.
    QVERIFY(f.window().isVisible());
    f.window().Button1->click();
    // Reads the query behind the list, since these dates are checked without regard to which rows
    // they give.
    QCOMPARE(f.window().list().query.baseDate, date);
}

void tst_overdue::libraryWithoutClasses() {
    Overdue f(false);
    f.open();
    // Only すべて is left to choose.
    QCOMPARE(f.window().ComboBox1->count(), 1);
    // Every pupil under （所属なし）, by operational number.
    QCOMPARE(f.books(), (QStringList{"1", "2", "3", "4", "5", "8"}));
    for (int r = 0; r < f.grid().rowCount(); ++r) QCOMPARE(f.cell(r, "クラス"), QStringLiteral("（所属なし）"));
    auto pdf = f.print(f.window().Button2, QStringLiteral("noclass.pdf"));
    QVERIFY(pdf);
    // One group means one page, with the totals of the whole library on it.
    QCOMPARE(pdf->pages, 1);
    QCOMPARE(pdf->count(QStringLiteral("（所属なし）")), 1);
    QCOMPARE(pdf->count(QStringLiteral("冊数 6冊 人数 4人")), 1);
}

void tst_overdue::titleClickSortsAndFiltersCount() {
    Overdue f;
    f.open();
    QHeaderView* h = f.grid().view()->horizontalHeader();
    const int days = f.column(QStringLiteral("延滞日数"));
    // Clicks 5 pixels inside the left edge of the column's title. The position is asked for at
    // each click, so it stays right if the columns move.
    auto click = [&] { QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(days) + 5, 5)); };
    click();
    // Rising by days late: 1, 7, 12, 14, 17 and 26.
    QCOMPARE(f.books(), (QStringList{"4", "3", "8", "5", "2", "1"}));
    click();
    QCOMPARE(f.books(), (QStringList{"1", "2", "5", "8", "3", "4"}));
    // The third click takes the sorting away and brings back the order by class, number and due
    // date.
    click();
    QCOMPARE(f.books(), (QStringList{"1", "2", "3", "4", "5", "8"}));

    // The filter boxes narrow the rows and the count follows them.
    f.grid().filterBox(f.column(QStringLiteral("氏名")))->setText(QStringLiteral("青木"));
    QCOMPARE(f.books(), (QStringList{"1", "2", "3"}));
    QCOMPARE(f.window().LabelCount->text(), QStringLiteral("3冊 / 1人"));
    // Prints take the rows shown.
    auto pdf = f.print(f.window().Button3, QStringLiteral("filtered.pdf"));
    QVERIFY(pdf);
    QCOMPARE(pdf->count(Heading), 1);
    // One for each of 青木's three books; the loans hidden by the filter are not counted as
    // reminded.
    QCOMPARE(f.reminders(), 3);
}

void tst_overdue::teacherListPagesPerClass() {
    Overdue f;
    f.open();
    auto pdf = f.print(f.window().Button2, QStringLiteral("teachers.pdf"));
    QVERIFY(pdf);
    QVERIFY2(pdf->error.isEmpty(), qPrintable(pdf->error));
    // Each class on a page of its own, with its own counts.
    QCOMPARE(pdf->pages, 3);
    // What each page must show, in the order of printing: the two classes by code, then the pupil
    // without one.
    const struct {
        const char* cls;
        const char* counts;
        QStringList names;
    } pages[] = {{"1年1組", "冊数 4冊 人数 2人", {"青木 一郎", "井上 花子"}},
                 {"1年2組", "冊数 1冊 人数 1人", {"佐藤 健"}},
                 {"（所属なし）", "冊数 1冊 人数 1人", {"鈴木 一"}}};
    for (int p = 1; p <= 3; ++p) {
        const auto& want = pages[p - 1];
        QCOMPARE(pdf->count(QStringLiteral("延滞図書一覧"), p), 1);
        QCOMPARE(pdf->count(QString::fromUtf8(want.cls), p), 1);
        QCOMPARE(pdf->count(QString::fromUtf8(want.counts), p), 1);
        QCOMPARE(pdf->count(QStringLiteral("基準日 2025/06/10"), p), 1);
        QCOMPARE(pdf->count(QStringLiteral("みどり小学校図書館"), p), 1);
        // Pages are numbered within a class and not through the whole print, so each of these
        // three is 1 of 1.
        QCOMPARE(pdf->count(QStringLiteral("1 / 1 ページ"), p), 1);
        // At least once and not exactly once, because a pupil with several books may be named on
        // more than one row.
        for (const QString& n : want.names) QVERIFY2(pdf->count(n, p) >= 1, qPrintable(pdf->where(n)));
    }
    // 青木's three books on the first page, with their titles and dates.
    QCOMPARE(pdf->count(QStringLiteral("0000001"), 1), 1);
    QCOMPARE(pdf->count(QStringLiteral("はらぺこあおむし"), 1), 1);
    QCOMPARE(pdf->count(QStringLiteral("2025/05/24"), 1), 1);
    // Without a page number count() looks through the whole document: neither the book due today
    // nor the returned one is printed for any class.
    QCOMPARE(pdf->count(QStringLiteral("0000006")), 0);
    QCOMPARE(pdf->count(QStringLiteral("0000007")), 0);
    // The teachers' list is no reminder.
    QCOMPARE(f.reminders(), 0);
}

void tst_overdue::teacherListLongClassKeepsItsHeadOnEveryPage() {
    Overdue f;
    // With 佐藤 this makes 46 late books of 46 pupils in 1年2組, more than one page holds.
    f.morePupils(45);
    f.open();
    auto pdf = f.print(f.window().Button2, QStringLiteral("long.pdf"));
    QVERIFY(pdf);
    // 1年1組, then 1年2組 over two pages, then （所属なし）.
    QCOMPARE(pdf->pages, 4);
    QCOMPARE(pdf->count(QStringLiteral("1年2組"), 2), 1);
    QCOMPARE(pdf->count(QStringLiteral("1年2組"), 3), 1);
    // Page 2 of the print is the first of the two pages of 1年2組; the numbering starts again with
    // （所属なし） on page 4.
    QCOMPARE(pdf->count(QStringLiteral("1 / 2 ページ"), 2), 1);
    QCOMPARE(pdf->count(QStringLiteral("2 / 2 ページ"), 3), 1);
    QCOMPARE(pdf->count(QStringLiteral("1 / 1 ページ"), 4), 1);
    // The totals stand on the last page of a class only, so page 3 has them and page 2 must not.
    QCOMPARE(pdf->count(QStringLiteral("冊数 46冊 人数 46人"), 3), 1);
    QCOMPARE(pdf->count(QStringLiteral("冊数 46冊 人数 46人"), 2), 0);
}

void tst_overdue::teacherListWithoutTitles() {
    Overdue f;
    f.open();
    f.window().CheckBox1->setChecked(true);
    auto pdf = f.print(f.window().Button2, QStringLiteral("notitles.pdf"));
    QVERIFY(pdf);
    QCOMPARE(pdf->pages, 3);
    // The last entry is the column's heading, which has to go together with the titles.
    for (const char* title : {"はらぺこあおむし", "ぐりとぐら", "スイミー", "こころ", "坊っちゃん", "銀河鉄道の夜", "書 名"})
        QVERIFY2(pdf->find(QString::fromUtf8(title)).isEmpty(), title);
    QCOMPARE(pdf->count(QStringLiteral("0000001"), 1), 1);
    QCOMPARE(pdf->count(QStringLiteral("冊数 4冊 人数 2人"), 1), 1);
}

void tst_overdue::slipsSixToAPageOnePerPupil_data() {
    QTest::addColumn<bool>("titles");
    QTest::newRow("titles") << true;
    QTest::newRow("書名を印刷しない") << false;
}

void tst_overdue::slipsSixToAPageOnePerPupil() {
    QFETCH(bool, titles);
    Overdue f;
    f.morePupils(4);  // 4 pupils of the fixture + 4 = 8 slips
    f.open();
    // The box says that titles are not printed, so it is ticked when titles is false.
    f.window().CheckBox1->setChecked(!titles);
    auto pdf = f.print(f.window().Button3, QStringLiteral("slips.pdf"));
    QVERIFY(pdf);
    QVERIFY2(pdf->error.isEmpty(), qPrintable(pdf->error));
    // Eight slips at six to a page: six on the first, two on the second.
    QCOMPARE(pdf->pages, 2);
    QCOMPARE(pdf->count(Heading, 1), 6);
    QCOMPARE(pdf->count(Heading, 2), 2);
    QCOMPARE(pdf->count(Message), 8);
    // Each slip bears the library's name and the day, since the slips are handed out separately.
    QCOMPARE(pdf->count(QStringLiteral("みどり小学校図書館")), 8);
    QCOMPARE(pdf->count(QStringLiteral("2025/06/10")), 8);
    // One slip per pupil, in the list's order: two columns, three rows.
    const QStringList names{"青木 一郎 さん", "井上 花子 さん", "佐藤 健 さん", "生徒0 さん", "生徒1 さん",
                            "生徒2 さん", "生徒3 さん", "鈴木 一 さん"};
    QVector<PdfText::Piece> at;
    for (const QString& n : names) {
        QCOMPARE(pdf->count(n), 1);
        at << pdf->find(n).first();
    }
    QCOMPARE(at[0].page, 1);
    // 105 mm is the middle of an A4 page, which is 210 mm wide.
    QVERIFY(at[1].mm.left() > 105 && at[0].mm.left() < 105);     // side by side
    QVERIFY(std::abs(at[0].mm.top() - at[1].mm.top()) < 1);
    // Three rows share the 297 mm of the page, about 99 mm each; 80 leaves some play without
    // letting two slips overlap in the check.
    QVERIFY(at[2].mm.top() > at[0].mm.top() + 80);              // next row
    // The seventh slip is the first one of the second page.
    QCOMPARE(at[6].page, 2);
    QCOMPARE(pdf->count(QStringLiteral("1年1組 10101")), 1);
    // 青木's slip lists his three books with their dates.
    for (const char* date : {"2025/05/10", "2025/05/24", "2025/05/20", "2025/06/03"})
        QVERIFY2(pdf->find(QString::fromLatin1(date)).size() == 1, qPrintable(pdf->where(QString::fromLatin1(date))));
    QCOMPARE(pdf->find(QStringLiteral("2025/05/10")).first().page, 1);
    for (const char* title : {"はらぺこあおむし", "ぐりとぐら", "スイミー", "銀河鉄道の夜"}) {
        const QString t = QString::fromUtf8(title);
        int seen = 0;
        // A title may be part of a longer piece of text on its line, so the pieces are searched
        // and not compared whole.
        for (const PdfText::Piece& p : pdf->pieces) seen += p.text.contains(t) ? 1 : 0;
        QVERIFY2(titles ? seen > 0 : seen == 0, title);
    }
    // The book due today and the one returned are on no slip.
    QCOMPARE(pdf->count(QStringLiteral("田中 優 さん")), 0);
    // Book 6 is looked for by its two dates side by side. Singly they would be found: 2025/05/27
    // is when book 5 was due, and 2025/06/10 is the date on each slip.
    QCOMPARE(pdf->count(QStringLiteral("2025/05/27 2025/06/10")), 0);
}

void tst_overdue::slipsCountAsRemindersWhenPrinted() {
    Overdue f;
    f.open();
    // Printed on two days: two reminders of every loan on the slips.
    QVERIFY(f.print(f.window().Button3, QStringLiteral("first.pdf")));
    QCOMPARE(f.reminders(), 6);
    // The grid shows the new count after printing without 表示 being pressed.
    QCOMPARE(f.cell(0, "督促回数"), QStringLiteral("1"));
    f.window().DateEdit1->setDate(QDate(2025, 6, 12));
    // With 3 days on 2025-06-12 the rows stay the same six: book 4 is late by exactly 3 days,
    // while book 6, late by 2 days now, is kept out.
    f.window().SpinEdit1->setValue(3);
    f.window().Button1->click();
    QCOMPARE(f.books(), (QStringList{"1", "2", "3", "4", "5", "8"}));
    QVERIFY(f.print(f.window().Button3, QStringLiteral("second.pdf")));
    QCOMPARE(f.reminders(), 12);
    // AutoID here names the loan reminded, so two reminders of six loans give twelve rows but six
    // different values.
    QCOMPARE(f.t.lib().scalar(QStringLiteral("SELECT COUNT(DISTINCT AutoID) FROM tokusoku")).toInt(), 6);
    for (int r = 0; r < f.grid().rowCount(); ++r) {
        QCOMPARE(f.cell(r, "督促回数"), QStringLiteral("2"));
        // The reminder bears the window's base date, although the fixture's clock still stands at
        // 2025-06-10.
        QCOMPARE(f.cell(r, "最終督促日"), QStringLiteral("2025/06/12"));
    }
    // Saved twice from one preview: the same slips, one reminder.
    f.script().onWindowNamed[QStringLiteral("Preview")] = [](QDialog* d) {
        auto* preview = qobject_cast<TPreview*>(d);
        preview->SavePdf->click();
        preview->SavePdf->click();
    };
    f.script().onWindowNamed[QStringLiteral("PdfSaveDialog")] = [&f](QDialog* d) {
        qobject_cast<QFileDialog*>(d)->selectFile(f.file(QStringLiteral("again.pdf")));
        d->accept();
    };
    f.window().Button3->click();
    QCOMPARE(f.reminders(), 12);
    QCOMPARE(f.cell(0, "督促回数"), QStringLiteral("2"));
    // Printed again the same day from a new preview: still one reminder a
    // day for each loan.
    f.script().onWindowNamed.clear();
    QVERIFY(f.print(f.window().Button3, QStringLiteral("third.pdf")));
    QCOMPARE(f.reminders(), 12);
    // Compared by its beginning, so a time stored behind the date would not matter.
    QCOMPARE(f.t.lib().scalar(QStringLiteral("SELECT COUNT(*) FROM tokusoku WHERE tokusokubi LIKE '2025-06-12%'")).toInt(), 6);
    QCOMPARE(f.cell(0, "督促回数"), QStringLiteral("2"));
    // A returned loan keeps its reminders; the list no longer shows it.
    f.t.lib().execute(QStringLiteral("UPDATE kashibo SET kashiFlg='', henkyakubi='2025-06-12' WHERE BOOK_ID=1"));
    f.window().Button1->click();
    QCOMPARE(f.reminders(), 12);
    QCOMPARE(f.books(), (QStringList{"2", "3", "4", "5", "8"}));
}

void tst_overdue::previewOnlyLookedAtCountsNothing() {
    Overdue f;
    f.open();
    // Looked at and closed; then the save dialog cancelled.
    f.script().onWindowNamed[QStringLiteral("Preview")] = [](QDialog* d) { qobject_cast<TPreview*>(d)->Close->click(); };
    f.window().Button3->click();
    // Replaces the handler of the same name, so the second preview goes as far as the save dialog,
    // which is then rejected.
    f.script().onWindowNamed[QStringLiteral("Preview")] = [](QDialog* d) { qobject_cast<TPreview*>(d)->SavePdf->click(); };
    f.script().onWindowNamed[QStringLiteral("PdfSaveDialog")] = [](QDialog* d) { d->reject(); };
    f.window().Button3->click();
    // Shows that both previews and the save dialog really opened; a button that did nothing would
    // also leave the reminders at 0.
    QCOMPARE(f.script().windows, (QStringList{"Preview", "Preview", "PdfSaveDialog"}));
    QCOMPARE(f.reminders(), 0);
    QCOMPARE(f.cell(0, "督促回数"), QStringLiteral("0"));
}

void tst_overdue::nothingToPrint() {
    Overdue f;
    f.open();
    // No loan is late by more than 26 days.
    f.window().SpinEdit1->setValue(100);
    f.window().Button1->click();
    QCOMPARE(f.grid().rowCount(), 0);
    QCOMPARE(f.window().LabelCount->text(), QStringLiteral("0冊 / 0人"));
    f.window().Button2->click();
    f.window().Button3->click();
    // The message takes the place of the preview: no window may open for an empty list, whichever
    // of the two buttons is pressed.
    QCOMPARE(f.script().windows, QStringList());
    QCOMPARE(f.script().texts(), (QStringList{"印刷する延滞図書がありません。", "印刷する延滞図書がありません。"}));
}

void tst_overdue::exportAsShown() {
    Overdue f;
    f.open();
    f.window().ComboBox1->setCurrentIndex(1);
    f.window().Button1->click();
    f.window().Button4->click();
    QCOMPARE(f.opened.size(), 1);
    // The name begins with the title and the day; only this part is compared, as something more
    // follows it.
    QVERIFY(QFileInfo(f.opened.first()).fileName().startsWith(QStringLiteral("延滞図書_20250610_")));
    QCOMPARE(QFileInfo(f.opened.first()).absolutePath(), QDir(f.exports()).absolutePath());
    const XlsxSheet sheet = XlsxSheet::read(f.opened.first());
    QVERIFY(sheet.ok);
    QCOMPARE(sheet.row(0, 10), (QStringList{"クラス", "利用者番号", "氏名", "図書番号", "書名", "貸出日", "返却予定日", "延滞日数",
                                           "督促回数", "最終督促日"}));
    // The title row and the four late books of 1年1組.
    QCOMPARE(sheet.rows.size(), 5);
    // Ten cells are asked for, so that the blank date of the last reminder is compared as well.
    QCOMPARE(sheet.row(1, 10), (QStringList{"1年1組", "10101", "青木　一郎", "0000001", "はらぺこあおむし", "2025/05/01",
                                           "2025/05/15", "26", "0", ""}));
    // The last row is 井上's book; column 3 holds the number with its leading zeros, as in the grid.
    QCOMPARE(sheet.row(4, 10).at(3), QStringLiteral("0000004"));
}

void tst_overdue::mainWindowButton() {
    Overdue f;
    TMain2& m = *f.desk().main;
    QCOMPARE(m.BtnOverdue->text(), QStringLiteral("延滞・督促"));
    // Not before the start-up has completed.
    QVERIFY(!m.BtnOverdue->isEnabled());
    // Called directly, because click() on a disabled button does nothing. The handler itself must
    // also refuse before the start-up.
    m.BtnOverdueClick();
    QCOMPARE(f.script().windows, QStringList());
    // The folder has to be in the Head record before FormActivate runs the start-up below.
    f.t.hm().execute(QStringLiteral("UPDATE Head SET PathName1=:p"), {{QStringLiteral("p"), f.t.dataFolder()}});
    // The start-up stops at the window PW; the handler presses its button so that the start-up can
    // go on.
    f.script().onWindowNamed[QStringLiteral("PW")] = [](QDialog* w) { w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click(); };
    m.FormActivate();
    QVERIFY(m.started());
    QVERIFY(m.BtnOverdue->isEnabled());
    // The one window of the run, every time, with the list shown.
    QStringList shown;
    f.script().onWindowNamed[QStringLiteral("Overdue")] = [&](QDialog* w) {
        // Each press must show the desk's own window again and not build another.
        QCOMPARE(w, static_cast<QDialog*>(f.desk().overdue.get()));
        // Read while the window is open, which shows that the list is filled without 表示 being
        // pressed.
        shown << f.window().LabelCount->text();
    };
    m.BtnOverdue->click();
    m.BtnOverdue->click();
    QCOMPARE(f.script().windows, (QStringList{"PW", "Overdue", "Overdue"}));
    QCOMPARE(shown, (QStringList{"6冊 / 4人", "6冊 / 4人"}));
}

void tst_overdue::counterRedLine() {
    CirculationFixture f;
    // 山田 holds three books: due yesterday, today and tomorrow.
    QVERIFY(f.open());
    QLabel* line = child<QLabel>(f.lending(), "LabelOverdue");
    // Nobody has been scanned yet, so there is nothing to warn about.
    QVERIFY(!line->isVisible());
    const struct {
        const char* card;
        const char* text;
    } cases[] = {{"000123", "返却期限を過ぎた本が 1 冊あります。"}, {"004567", ""}};
    for (const auto& c : cases) {
        // The box still holds the number scanned before, which the next one would otherwise be
        // added to.
        child(f.lending(), "Edit3")->clear();
        CirculationFixture::scan(child(f.lending(), "Edit3"), QString::fromLatin1(c.card));
        QCOMPARE(child(f.lending(), "Edit3")->text(), QString::fromLatin1(c.card));
        QCOMPARE(line->isVisible(), *c.text != 0);
        QCOMPARE(line->text(), QString::fromUtf8(c.text));
    }
    // Two more overdue for 山田; the counter goes on without a box.
    f.t.lib().execute(QStringLiteral("UPDATE kashibo SET henkyakuyotei='2025-05-01' WHERE BOOK_ID IN (43, 44)"));
    child(f.lending(), "Edit3")->clear();
    CirculationFixture::scan(child(f.lending(), "Edit3"), QStringLiteral("000123"));
    QCOMPARE(child(f.lending(), "Edit3")->text(), QStringLiteral("000123"));
    QCOMPARE(line->text(), QStringLiteral("返却期限を過ぎた本が 3 冊あります。"));
    QVERIFY(line->isVisible());
    QCOMPARE(line->palette().color(QPalette::WindowText), QColor(Qt::red));
    // The line has to end above the grid, or it would cover the rows.
    QVERIFY(line->geometry().bottom() < child<QWidget>(f.lending(), "DBGrid3")->geometry().top());
    QVERIFY(f.messages().isEmpty());
    // The focus has gone on to the next box without any message to close, so lending continues as
    // for any other user.
    QVERIFY(child(f.lending(), "Edit4")->hasFocus());
    // The user's details cleared (F2 取消): the line goes with them.
    QTest::keyClick(child(f.lending(), "Edit4"), Qt::Key_F2);
    QVERIFY(!line->isVisible());
}

QTEST_MAIN(tst_overdue)
#include "tst_overdue.moc"
