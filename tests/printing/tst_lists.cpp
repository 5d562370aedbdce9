// The daily lending and return lists with their date range dialog, and the
// reservation list print, pressed as the librarian presses them and read
// back from the PDF the preview saves.
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include "support/Find.h"

#include "PrintFixture.h"
#include "ui/Controls.h"
#include "circulation/U_Fgyoumu1.h"
#include "core/DailyLists.h"
#include "engines/shared/DailyListsSql.h"
#include "engines/sqlite/SqliteDb.h"
#include "printing/Report.h"
#include "printing/U_SetRenge1.h"
#include "reservations/ReservationStatusTab.h"
#include "ui/ResultGrid.h"

namespace {

// Drives the daily lists from the button to the paper: it puts three pupils and five books in the
// library, writes loans straight into the ledger, presses a list's button, answers the range
// dialog and hands back the saved PDF as a PdfText. The tests below build a new one for themselves
// (one per data row), so no loan or clock change passes from one to the next. Loans have to be in
// the ledger before daily is called, because the list is read during the button press. The book
// numbers are then picked out of the page text to compare the rows and their order.
struct Lists : PrintFixture {
    Lists() {
        user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木　一郎"));
        user(QStringLiteral("000002"), QStringLiteral("10102"), QStringLiteral("井上　花子"));
        user(QStringLiteral("000003"), QStringLiteral("10103"), QStringLiteral("佐藤　健"));
        book(41, QStringLiteral("はらぺこあおむし"), QString(), 726);
        // An NDC of 0 is stored here and none at all for the next book, while the others have real
        // numbers. The list of today relies on the 0 to see that the column stays blank.
        book(42, QStringLiteral("ぐりとぐら"), QString(), 0);
        book(43, QStringLiteral("スイミー"));
        book(44, QStringLiteral("こころ"), QString(), 913.6);
        book(45, QStringLiteral("坊っちゃん"), QString(), 913.6);
    }
    TFgyoumu1& window() { return *desk().fgyoumu1; }

    // Writes the ledger row directly, without the lending window, so any day can be given, past or
    // with a time of day. The return day and the flag go together: an open loan has a null return
    // day and the flag "1", a returned one has its day and no flag.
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

    // Presses the list's button, answers the range dialog with from..to
    // (OK) and reads the saved PDF; an empty result when nothing printed.
    std::unique_ptr<PdfText> daily(core::DailyKind kind, const QDate& from, const QDate& to, const QString& name) {
        // The handler has to be in place before the button is pressed, since the dialog runs
        // inside that click. A QVERIFY failing in it leaves only the handler, not daily itself.
        script().onWindowNamed[QStringLiteral("SetRenge1")] = [from, to](QDialog* d) {
            auto* dialog = qobject_cast<TSetRenge1*>(d);
            QVERIFY(dialog);
            dialog->DateEdit1->setDate(from);
            dialog->DateEdit2->setDate(to);
            dialog->Button1->click();
        };
        const QString pdf = file(name);
        QPushButton* b = kind == core::DailyKind::Lending ? window().Button3 : window().Button4;
        // A null result means that no preview opened or no file was written, so callers check it
        // before reading any text.
        if (!printToPdf([b] { b->click(); }, pdf)) return nullptr;
        return std::make_unique<PdfText>(pdf);
    }

    // The book numbers of the data rows, page after page, top to bottom.
    static QStringList books(const PdfText& text) {
        QStringList out;
        // Matches a whole word of seven digits that begins with five zeros, so book numbers up to
        // 99: "0000042" gives "42". Pupil numbers such as 10101 and dates do not match, and
        // neither do the books from 1000 up in the long list, which is why that test follows the
        // pupils' names instead.
        static const QRegularExpression number(QStringLiteral("^00000\\d\\d$"));
        for (int p = 1; p <= text.pages; ++p)
            for (const auto& row : text.rows(p))
                for (const auto& w : row)
                    if (number.match(w.text).hasMatch()) out << w.text.right(2);
        return out;
    }
};

// The day the desk's clock shows when a test begins; the range dialog opens on it. Being fixed, it
// keeps the results the same whatever day the tests are run.
const QDate Today(2025, 6, 10);

}  // namespace

// The slots can run in any order or alone. The one with a _data slot runs once per row of its
// table, each time with a new library.
class tst_lists : public QObject {
    Q_OBJECT
private slots:
    void dateRangeDialog();
    void reportButtonsFollowTheTab();
    void lendingListOfToday();
    void lendingAndReturnListsByTheirOwnDays_data();
    void lendingAndReturnListsByTheirOwnDays();
    void countsRowsAndDistinctUsers();
    void longListRepeatsHeadsOnEveryPage();
    void emptyRangePrintsHeadsAndZeroCounts();
    void databaseErrorShowsItsBoxAndNoPreview();
    void daySelectionUsesTheDayIndexes();
    void reservationListAsTheGridShowsIt();
    void ndcAsTheCatalogueWritesIt();
    void longWordsBreakAtTheFrameAndRowsKeepOneHeight();
};

// Opens the dialog three times and cancels it each time: with the dates changed, on the following
// day, and with dates typed at the keyboard. No showing may lead to a print.
void tst_lists::dateRangeDialog() {
    Lists f;
    TSetRenge1& d = *f.desk().setRenge1;
    QCOMPARE(d.windowTitle(), QStringLiteral("期日の範囲"));
    QCOMPARE(d.Label1->text(), QStringLiteral("開始期日"));
    QCOMPARE(d.Label2->text(), QStringLiteral("終了期日"));
    QCOMPARE(d.Label3->text(), QStringLiteral("～"));
    QCOMPARE(d.Button1->text(), QStringLiteral("実　　行"));
    QCOMPARE(d.BitBtn2->text(), QStringLiteral("キャンセル"));
    QVERIFY(d.DateEdit1->calendarPopup());

    // Cancel after changing the dates: no list, no message, but the range
    // texts keep what the dialog showed.
    QDate shownStart, shownEnd;
    // This handler also serves the second showing further down. It notes the dates on display
    // before it changes them, so the values compared are those the dialog opened with. It can
    // capture by reference because it runs while the click is still in progress.
    f.script().onWindowNamed[QStringLiteral("SetRenge1")] = [&](QDialog*) {
        const QString keep = qEnvironmentVariable("KIVO_KEEP_PDF");
        if (!keep.isEmpty()) d.grab().save(QDir(keep).filePath(QStringLiteral("SetRenge1.png")));
        shownStart = d.DateEdit1->date();
        shownEnd = d.DateEdit2->date();
        d.DateEdit1->setDate(QDate(2025, 5, 1));
        d.DateEdit2->setDate(QDate(2025, 5, 31));
        d.BitBtn2->click();
    };
    f.window().Button3->click();
    QCOMPARE(shownStart, Today);
    QCOMPARE(shownEnd, Today);
    // The range dialog is the only window recorded, so cancelling opened no preview.
    QCOMPARE(f.script().windows, QStringList{QStringLiteral("SetRenge1")});
    QVERIFY(f.script().messages.isEmpty());
    QCOMPARE(d.startText(), QStringLiteral("2025/05/01"));
    QCOMPARE(d.endText(), QStringLiteral("2025/05/31"));
    QCOMPARE(d.startDate(), QDate(2025, 5, 1));

    // The next showing starts at today again.
    f.desk().clock.set(QDate(2025, 6, 11));
    // The other list's button opens the same dialog object, which still holds the May dates of the
    // cancelled showing. Reading 11 June from it shows that the dates are set anew at each opening
    // and not kept.
    f.window().Button4->click();
    QCOMPARE(shownStart, QDate(2025, 6, 11));
    QCOMPARE(shownEnd, QDate(2025, 6, 11));
    QCOMPARE(f.previews, 0);

    // Dates typed whole keep the year typed.
    f.script().onWindowNamed[QStringLiteral("SetRenge1")] = [&](QDialog*) {
        // The years typed lie on either side of the clock's 2025, one in each box. A box that kept
        // the year on display, or took only part of the typed digits, would give a different date.
        for (QDateEdit* box : {d.DateEdit1, d.DateEdit2}) {
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(box, box == d.DateEdit1 ? QStringLiteral("2024/12/20") : QStringLiteral("2027/01/10"));
            // Leaving the box with Tab ends the entry as a user would, before the date is read.
            QTest::keyClick(box, Qt::Key_Tab);
        }
        shownStart = d.DateEdit1->date();
        shownEnd = d.DateEdit2->date();
        d.BitBtn2->click();
    };
    f.window().Button3->click();
    QCOMPARE(shownStart, QDate(2024, 12, 20));
    QCOMPARE(shownEnd, QDate(2027, 1, 10));
}

void tst_lists::reportButtonsFollowTheTab() {
    Lists f;
    TFgyoumu1& w = f.window();
    // isVisible is false for any button in a window that is not shown, so without this the checks
    // for a visible button would fail whatever the tab.
    w.show();
    QVERIFY(w.Button3->isEnabled() && w.Button4->isEnabled());
    // The reservation status tab comes up twice, once after the returns tab and once after the
    // lending tab, so both buttons are seen to vanish when their own tab is left.
    const struct {
        int tab;
        bool lending, returns;
    } cases[] = {{TFgyoumu1::TabReturns, false, true},
                 {TFgyoumu1::TabReservationStatus, false, false},
                 {TFgyoumu1::TabLending, true, false},
                 {TFgyoumu1::TabReservationStatus, false, false},
                 {TFgyoumu1::TabReservation, false, false}};
    for (const auto& c : cases) {
        w.selectTab(c.tab);
        QCOMPARE(w.Button3->isVisible(), c.lending);
        QCOMPARE(w.Button4->isVisible(), c.returns);
    }
    w.reject();
}

// Four loans, three of them lent today. Book 43 went out the day before and must be missing, a
// loan returned the same day still counts as lent, and one stored with a time of day belongs to
// its day like the rest.
void tst_lists::lendingListOfToday() {
    Lists f;
    f.loan(41, QStringLiteral("000002"), QStringLiteral("2025-06-10"), QStringLiteral("2025-06-24"));
    f.loan(42, QStringLiteral("000001"), QStringLiteral("2025-06-10"), QStringLiteral("2025-06-24"),
           QStringLiteral("2025-06-10"));  // returned the same day
    f.loan(43, QStringLiteral("000001"), QStringLiteral("2025-06-09"), QStringLiteral("2025-06-23"));
    f.loan(44, QStringLiteral("000003"), QStringLiteral("2025-06-10 09:15:00"), QStringLiteral("2025-06-24"));
    const auto text = f.daily(core::DailyKind::Lending, Today, Today, QStringLiteral("today.pdf"));
    QVERIFY(text);
    QCOMPARE(text->pages, 1);
    // By operating number: 10101 (42), 10102 (41), 10103 (44).
    QCOMPARE(Lists::books(*text), (QStringList{QStringLiteral("42"), QStringLiteral("41"), QStringLiteral("44")}));
    // The wait cursor of the preparation is gone, and so is the range dialog.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!f.desk().setRenge1->isVisible());

    const QString title = QStringLiteral("貸出図書一覧表");
    QCOMPARE(text->count(title), 1);
    // The title is centred on a page 210 mm wide, so its middle lies at 105.
    QVERIFY2(std::abs(text->find(title).first().mm.center().x() - 105) < 1.0, qPrintable(text->where(title)));
    QVERIFY2(text->at(QStringLiteral("みどり小学校図書館"), 15, 20), qPrintable(text->where(QStringLiteral("みどり小学校図書館"))));
    const QString range = QStringLiteral("貸出期日 2025/06/10 ～ 2025/06/10");
    // Measured at the right edge: 195 is the page width of 210 less a margin of 15.
    QVERIFY2(text->at(range, 195, 20, true), qPrintable(text->where(range)));
    for (const char* head : {"氏　　名", "書　　　名", "NDC", "貸　出　日", "返済予定日", "返　済　日"})
        QCOMPARE(text->count(QString::fromUtf8(head)), 1);
    // One row in full: number and name, book, title, NDC and the dates in
    // the short form; an NDC of 0 and an open loan print nothing there.
    const QStringList lines = text->lineTexts(1);
    // The norm call folds the ideographic space in the name to a plain one, as PdfText does with
    // the words it reads. Book 42 has the NDC 0, so its date follows the title directly.
    QVERIFY2(lines.contains(PdfText::norm(QStringLiteral("10101 青木　一郎 0000042 ぐりとぐら 2025/06/10 2025/06/24 2025/06/10"))),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines.contains(PdfText::norm(QStringLiteral("10102 井上　花子 0000041 はらぺこあおむし 726 2025/06/10 2025/06/24"))),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines.contains(PdfText::norm(QStringLiteral("10103 佐藤　健 0000044 こころ 913.6 2025/06/10 2025/06/24"))),
             qPrintable(lines.join(QLatin1Char('\n'))));
    // The height is taken from the text itself, so only the left edge is tested here. If the text
    // is missing, value(0) gives an empty piece and at finds nothing, so the check fails without a
    // crash.
    QVERIFY2(text->at(QStringLiteral("件数 3"), 15, text->find(QStringLiteral("件数 3")).value(0).mm.top()),
             qPrintable(text->where(QStringLiteral("件数 3"))));
    QVERIFY2(text->at(QStringLiteral("利用者人数 3"), 15 + 73, text->find(QStringLiteral("利用者人数 3")).value(0).mm.top()),
             qPrintable(text->where(QStringLiteral("利用者人数 3"))));
}

// The two loans are chosen so that a list using the wrong day gives a wrong answer: a return list
// going by lending days would show book 41 for the 1st to the 2nd, where nothing came back.
void tst_lists::lendingAndReturnListsByTheirOwnDays_data() {
    QTest::addColumn<bool>("lending");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("books");
    // 41 lent on the 1st and back on the 3rd; 42 lent on the 2nd, still out.
    const QStringList none;
    QTest::newRow("lent on the 1st") << true << QDate(2025, 6, 1) << QDate(2025, 6, 1) << QStringList{QStringLiteral("41")};
    QTest::newRow("lent 1st-3rd") << true << QDate(2025, 6, 1) << QDate(2025, 6, 3)
                                  << QStringList{QStringLiteral("41"), QStringLiteral("42")};
    QTest::newRow("returned on the 3rd") << false << QDate(2025, 6, 3) << QDate(2025, 6, 3) << QStringList{QStringLiteral("41")};
    QTest::newRow("returned 1st-2nd") << false << QDate(2025, 6, 1) << QDate(2025, 6, 2) << none;
    QTest::newRow("returned all month") << false << QDate(2025, 6, 1) << QDate(2025, 6, 30) << QStringList{QStringLiteral("41")};
    // The dates are not swapped. Both loans lie between the 1st and the 3rd, so a swapped range
    // would print 41 and 42 instead of nothing.
    QTest::newRow("start after end") << true << QDate(2025, 6, 3) << QDate(2025, 6, 1) << none;
}

void tst_lists::lendingAndReturnListsByTheirOwnDays() {
    QFETCH(bool, lending);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, books);
    Lists f;
    f.loan(41, QStringLiteral("000001"), QStringLiteral("2025-06-01"), QStringLiteral("2025-06-15"),
           QStringLiteral("2025-06-03"));
    f.loan(42, QStringLiteral("000002"), QStringLiteral("2025-06-02"), QStringLiteral("2025-06-16"));
    const auto text = f.daily(lending ? core::DailyKind::Lending : core::DailyKind::Returns, from, to,
                              QStringLiteral("days.pdf"));
    QVERIFY(text);
    QCOMPARE(Lists::books(*text), books);
    QCOMPARE(text->count(lending ? QStringLiteral("貸出図書一覧表") : QStringLiteral("返却図書一覧表")), 1);
    // The heading repeats the range as it was entered, so the reversed one reads 2025/06/03 ～
    // 2025/06/01.
    const QString range = (lending ? QStringLiteral("貸出期日 ") : QStringLiteral("返却期日 ")) +
                          from.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" ～ ") +
                          to.toString(QStringLiteral("yyyy/MM/dd"));
    QCOMPARE(text->count(range), 1);
}

// One pupil with three loans: the rows count to 3 and the people to 1, which a count of rows used
// for both would miss.
void tst_lists::countsRowsAndDistinctUsers() {
    Lists f;
    for (qint64 b : {41, 42, 43})
        f.loan(b, QStringLiteral("000003"), QStringLiteral("2025-06-10"), QStringLiteral("2025-06-24"));
    const auto text = f.daily(core::DailyKind::Lending, Today, Today, QStringLiteral("three.pdf"));
    QVERIFY(text);
    QCOMPARE(text->count(QStringLiteral("件数　　3")), 1);
    QCOMPARE(text->count(QStringLiteral("利用者人数 1")), 1);
}

void tst_lists::longListRepeatsHeadsOnEveryPage() {
    Lists f;
    for (int i = 0; i < 120; ++i) {
        // The numbers are padded with zeros so that they sort alike as text and as numbers. For i
        // = 7 the pupil has the id 100007, the number 20007 and the name 生徒007, and the rows come
        // out in the order of i.
        const QString id = QStringLiteral("1%1").arg(i, 5, 10, QLatin1Char('0'));
        f.user(id, QStringLiteral("2%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("生徒%1").arg(i, 3, 10, QLatin1Char('0')));
        f.book(1000 + i, QStringLiteral("本%1").arg(i, 3, 10, QLatin1Char('0')));
        f.loan(1000 + i, id, QStringLiteral("2025-06-10"), QStringLiteral("2025-06-24"));
    }
    const auto text = f.daily(core::DailyKind::Lending, Today, Today, QStringLiteral("long.pdf"));
    QVERIFY(text);
    QVERIFY(text->pages >= 3);
    // The pages the preview counted and those in the file have to agree, so saving neither drops
    // nor adds one.
    QCOMPARE(f.pages, text->pages);
    QStringList students;
    for (int p = 1; p <= text->pages; ++p) {
        for (const char* head : {"氏　　名", "書　　　名", "返済予定日"})
            QVERIFY2(text->count(QString::fromUtf8(head), p) == 1, qPrintable(QStringLiteral("page %1").arg(p)));
        // The title band only on the first page, the summary on the last.
        QCOMPARE(text->count(QStringLiteral("貸出図書一覧表"), p), p == 1 ? 1 : 0);
        QCOMPARE(text->count(QStringLiteral("件数　　120"), p), p == text->pages ? 1 : 0);
        // A data row reads like "20007 生徒007 0001007 本007 ...", so section 1 is the name. Heads
        // and the summary do not contain 生徒 and are passed over.
        for (const QString& line : text->lineTexts(p))
            if (line.contains(PdfText::norm(QStringLiteral("生徒")))) students << line.section(QLatin1Char(' '), 1, 1);
    }
    // Checked before the loop, because at() must not be called beyond the end. The loop then
    // proves that no row was lost, doubled or moved where a page ends.
    QCOMPARE(students.size(), 120);
    for (int i = 0; i < 120; ++i) QCOMPARE(students.at(i), PdfText::norm(QStringLiteral("生徒%1").arg(i, 3, 10, QLatin1Char('0'))));
    QCOMPARE(text->count(QStringLiteral("利用者人数 120")), 1);
}

void tst_lists::emptyRangePrintsHeadsAndZeroCounts() {
    Lists f;
    // An open loan has no return day, so the return list finds nothing even though the ledger is
    // not empty.
    f.loan(41, QStringLiteral("000001"), QStringLiteral("2025-06-01"), QStringLiteral("2025-06-15"));
    const auto text = f.daily(core::DailyKind::Returns, Today, Today, QStringLiteral("empty.pdf"));
    // An empty list is still printed, with its heads and counts of 0, rather than turned down with
    // a message.
    QVERIFY(text);
    QCOMPARE(text->pages, 1);
    QCOMPARE(text->count(QStringLiteral("返却図書一覧表")), 1);
    QCOMPARE(text->count(QStringLiteral("返済予定日")), 1);
    QCOMPARE(text->count(QStringLiteral("件数　　0")), 1);
    QCOMPARE(text->count(QStringLiteral("利用者人数 0")), 1);
    QVERIFY(Lists::books(*text).isEmpty());
    QVERIFY(f.script().messages.isEmpty());
}

void tst_lists::databaseErrorShowsItsBoxAndNoPreview() {
    Lists f;
    // The range dialog needs no ledger and is still answered with OK; the error arises only when
    // the list is read after it.
    f.t.lib().execute(QStringLiteral("DROP TABLE kashibo"));
    QVERIFY(!f.daily(core::DailyKind::Lending, Today, Today, QStringLiteral("none.pdf")));
    QCOMPARE(f.previews, 0);
    // One message and no more, so the failure is not reported again by a later step.
    QCOMPARE(f.script().messages.size(), 1);
    QCOMPARE(f.script().messages.first().kind, ui::MsgKind::Error);
    QVERIFY2(f.script().lastText().contains(QStringLiteral("kashibo")), qPrintable(f.script().lastText()));
}

void tst_lists::daySelectionUsesTheDayIndexes() {
    Lists f;
    store::Connection& lib = f.t.lib();
    // Three years of lending, 300 000 rows, most of them returned.
    lib.execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299999) "
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, henkyakubi, kashiFlg) "
        "SELECT 41 + i % 5, printf('%06d', 1 + i % 3), '', date('2023-01-01', '+' || (i / 274 + 14) || ' days'), "
        "date('2023-01-01', '+' || (i / 274) || ' days'), "
        "CASE WHEN i % 10 = 0 THEN NULL ELSE date('2023-01-01', '+' || (i / 274 + 7) || ' days') END, "
        "CASE WHEN i % 10 = 0 THEN '1' ELSE '' END FROM n"));
    // Both lists are tested because each chooses its rows by a day of its own, with an index to
    // match. The SQL that counts the people is a second query over the same rows and would be slow
    // by itself if it missed the index.
    for (const core::DailyKind kind : {core::DailyKind::Lending, core::DailyKind::Returns}) {
        const QString index = kind == core::DailyKind::Lending ? QStringLiteral("kashibo_kashidashi_day")
                                                               : QStringLiteral("kashibo_henkyaku_day");
        const engines::sqlite::SqliteDb db(lib);
        for (const QString& sql : {engines::shared::DailyListsSql::listSql(db, kind), engines::shared::DailyListsSql::peopleCountSql(db, kind)}) {
            QStringList plan;
            // EXPLAIN QUERY PLAN does not run the statement; its detail column names the index
            // SQLite would use. The plan is looked at as well as the time, since a fast machine
            // could hide a scan of the whole table.
            for (const store::Row& r : lib.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql,
                                                 {{QStringLiteral("PM1"), QDate(2024, 5, 1)},
                                                  {QStringLiteral("PM2"), QDate(2024, 5, 31)}}))
                plan << r.text(QStringLiteral("detail"));
            QVERIFY2(plan.join(QLatin1Char(' ')).contains(index), qPrintable(plan.join(QLatin1Char('\n'))));
        }
        QElapsedTimer clock;
        clock.start();
        const core::DailyList month = f.t.desk->library->dailyLists().read(kind, QDate(2024, 5, 1), QDate(2024, 5, 31));
        const qint64 ms = clock.elapsed();
        qInfo("a month of %s out of 300 000 ledger rows: %lld rows in %lld ms",
              kind == core::DailyKind::Lending ? "lendings" : "returns", qint64(month.rows.size()), ms);
        // The ledger gets 274 loans a day (i / 274 is the day), so the 31 days of May hold 8494
        // lendings. One loan in ten stays open, which leaves about 7600 returns. Both are above
        // 7000, and i % 3 spreads them over three pupils.
        QVERIFY(month.rows.size() > 7000);
        QCOMPARE(month.people, QStringLiteral("3"));
        QVERIFY2(ms < 500, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    }
}

void tst_lists::reservationListAsTheGridShowsIt() {
    Lists f;
    const QString key = QStringLiteral("9784101010014");
    // Two copies now share one ISBN, and the reservation for 44 carries it as its key. The list
    // must still show four rows: matching books by that key would bring in 45 as well.
    f.t.lib().execute(QStringLiteral("UPDATE Book SET ISBN=:k WHERE BOOK_ID IN (44, 45)"), {{QStringLiteral("k"), key}});
    f.reservation(44, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 10:00:00"), key, QStringLiteral("電話済"));
    f.reservation(41, 1, QStringLiteral("000001"), QStringLiteral("2025-06-02 11:00:00"), QString());
    f.reservation(43, 1, QStringLiteral("000001"), QStringLiteral("2025-06-03 12:00:00"), QString());
    f.reservation(42, 1, QStringLiteral("000002"), QStringLiteral("2025-06-04 13:00:00"), QString());
    TFgyoumu1& w = f.window();
    w.show();
    w.selectTab(TFgyoumu1::TabReservationStatus);
    ReservationStatusTab& tab = *w.reservationStatusTab();
    QVERIFY(child<QPushButton>(tab, "Button11")->isEnabled());
    QVERIFY(child<QPushButton>(tab, "Button11")->toolTip().contains(QStringLiteral("絞り込み")));
    // Prints the tab as it stands at the moment, so the calls below differ only by the filter and
    // sorting set before them. The empty pointer is written with its type because both returns of
    // a lambda must have the same one.
    auto print = [&](const QString& name) {
        const QString pdf = f.file(name);
        if (!f.printToPdf([&] { child<QPushButton>(tab, "Button11")->click(); }, pdf)) return std::unique_ptr<PdfText>();
        return std::make_unique<PdfText>(pdf);
    };

    // The whole list: heads, the library, the four reservations.
    auto text = print(QStringLiteral("all.pdf"));
    QVERIFY(text);
    QCOMPARE(text->count(QStringLiteral("予　約　者　一　覧　表")), 1);
    QVERIFY2(text->at(QStringLiteral("みどり小学校図書館"), 20, 23), qPrintable(text->where(QStringLiteral("みどり小学校図書館"))));
    for (const char* head : {"図書番号", "書　　　籍", "氏　　　名", "予約日時", "メモ"})
        QCOMPARE(text->count(QString::fromUtf8(head)), 1);
    QCOMPARE(Lists::books(*text).size(), 4);
    // The page number's right edge is at 200 and its top at 297 - 10 - 8 + 2 = 281 mm. The at call
    // looks at each "1" on the paper and is content if one of them stands there.
    QVERIFY2(text->at(QStringLiteral("1"), 200, 297 - 10 - 8 + 2, true), qPrintable(text->where(QStringLiteral("1"))));

    // One user, then sorted by title descending: that user's rows in that order.
    child<ui::RadioGroup>(tab, "RadioGroup3")->button(ReservationStatusTab::ByUser)->click();
    child<QLineEdit>(tab, "Edit12")->setFocus();
    QTest::keyClicks(child<QLineEdit>(tab, "Edit12"), QStringLiteral("10101"));
    QTest::keyClick(child<QLineEdit>(tab, "Edit12"), Qt::Key_Return);
    QCOMPARE(child<ui::ResultGrid>(tab, "XDBGrid1")->rowCount(), 3);
    // The first click on a title sorts upwards and the second on the same title turns the order
    // round.
    tab.XDBGrid1TitleClick(1);  // 書名 ascending
    tab.XDBGrid1TitleClick(1);  // descending
    QStringList shown;
    // Takes the last two digits of the grid's first column, the form in which books gives the
    // numbers, so that the two lists can be compared directly, order included.
    for (int r = 0; r < child<ui::ResultGrid>(tab, "XDBGrid1")->rowCount(); ++r) shown << child<ui::ResultGrid>(tab, "XDBGrid1")->displayText(r, 0).right(2);
    text = print(QStringLiteral("user.pdf"));
    QVERIFY(text);
    QCOMPARE(Lists::books(*text), shown);
    // Not the list's own order (reservation time: 44, 41, 43).
    QCOMPARE(shown.size(), 3);
    // Guards the comparison above: if sorting had no effect, grid and print would still agree with
    // each other.
    QVERIFY(shown != (QStringList{QStringLiteral("44"), QStringLiteral("41"), QStringLiteral("43")}));
    const QStringList lines = text->lineTexts(1);
    // A row: book number, title, name and memo; the time wraps in its
    // 20 mm column, its day above its time.
    const int row = lines.indexOf(PdfText::norm(QStringLiteral("0000044 こころ 青木　一郎 電話済")));
    // The row must be found and must not be the first line, since the line above it is read next.
    // The wrapped day and time stand more than 1 mm above and below the row, so PdfText gives them
    // as lines of their own.
    QVERIFY2(row > 0, qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.value(row - 1), QStringLiteral("2025/06/01"));
    QCOMPARE(lines.value(row + 1), QStringLiteral("10:00:00"));

    // A filter box over the title column narrows the print as the grid.
    child<ui::ResultGrid>(tab, "XDBGrid1")->filterBox(1)->setText(QStringLiteral("スイミー"));
    // Lets the event loop run briefly, so that queued events and short timers are dealt with
    // before the print is pressed.
    QTest::qWait(10);
    text = print(QStringLiteral("filtered.pdf"));
    QVERIFY(text);
    QCOMPARE(Lists::books(*text), QStringList{QStringLiteral("43")});
    QVERIFY(f.script().messages.isEmpty());
    w.reject();
}

void tst_lists::ndcAsTheCatalogueWritesIt() {
    Lists f;
    // The part before the point is filled up to three digits, so 7 becomes 007 and 2.7 becomes
    // 002.7. The text "007" comes out the same as the number 7, and 0 prints as nothing.
    const struct {
        qint64 book;
        QVariant stored;
        const char* printed;
    } cases[] = {{51, 210.76, "210.76"}, {52, 291.37, "291.37"}, {53, 7, "007"}, {54, 2.7, "002.7"},
                 {55, QStringLiteral("007"), "007"}, {56, 913.6, "913.6"}, {57, 0, ""}};
    for (const auto& c : cases) {
        f.book(c.book, QStringLiteral("本%1").arg(c.book), QString(), c.stored);
        f.loan(c.book, QStringLiteral("000001"), QStringLiteral("2025-06-10"), QStringLiteral("2025-06-24"));
    }
    const auto text = f.daily(core::DailyKind::Lending, Today, Today, QStringLiteral("ndc.pdf"));
    QVERIFY(text);
    const QStringList lines = text->lineTexts(1);
    for (const auto& c : cases) {
        // Book 57 has nothing in the NDC's place, which leaves two spaces in a row; they are
        // folded to one, as in the text read back.
        const QString row = PdfText::norm(QStringLiteral("10101 青木　一郎 %1 本%2 %3 2025/06/10 2025/06/24")
                                              .arg(report::bookNumber(QString::number(c.book)))
                                              .arg(c.book)
                                              .arg(QString::fromUtf8(c.printed)))
                                .simplified();
        QVERIFY2(lines.contains(row), qPrintable(row + QStringLiteral("\n") + lines.join(QLatin1Char('\n'))));
        // Whole inside its column (x 107..120 of the 180 mm table).
        if (*c.printed) {
            const auto at = text->find(QString::fromUtf8(c.printed));
            QVERIFY2(!at.isEmpty(), c.printed);
            // With the page margin of 15 mm the column runs from 122 to 135. A number that was too
            // wide for it would be cut off or run into the date beside it.
            QVERIFY2(at.first().mm.left() >= 15 + 107 && at.first().mm.right() <= 15 + 120, qPrintable(text->where(QString::fromUtf8(c.printed))));
        }
    }
}

void tst_lists::longWordsBreakAtTheFrameAndRowsKeepOneHeight() {
    Lists f;
    const QString word = QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis-Supercalifragilisticexpialidocious");
    f.book(61, word);
    f.book(62, QStringLiteral("한국의 옛이야기"));  // drawn from a fallback face
    f.book(63, QStringLiteral("ふつうの本"));
    f.book(64, QStringLiteral("つぎの本"));
    // Books 61 and 64 belong to the same pupil and print ahead of 62 and 63. The three one-line
    // rows therefore follow each other, with the tall row of the long word not between them.
    const char* users[] = {"000001", "000002", "000003", "000001"};
    for (int i = 0; i < 4; ++i)
        f.loan(61 + i, QString::fromLatin1(users[i]), QStringLiteral("2025-06-10"), QStringLiteral("2025-06-24"));
    const auto text = f.daily(core::DailyKind::Lending, Today, Today, QStringLiteral("words.pdf"));
    QVERIFY(text);
    // The word is broken into lines inside the title column (x 50..107).
    QString read;
    // Gathers the pieces of the broken word. It starts at the one beginning with "Pneumono" and
    // then takes pieces that occur in the word, are longer than three characters and have not been
    // read yet, so that stray short texts are left out.
    for (const auto& p : text->pieces)
        if (p.text.startsWith(QStringLiteral("Pneumono")) || (!read.isEmpty() && word.contains(p.text) && p.text.size() > 3 &&
                                                                !read.contains(p.text))) {
            // PdfText also lists runs of several words; those contain a space and would add the
            // same letters twice.
            if (p.text.contains(QLatin1Char(' '))) continue;
            QVERIFY2(p.mm.left() >= 15 + 50 - 0.1 && p.mm.right() <= 15 + 107 + 0.1, qPrintable(text->where(p.text)));
            read += p.text;
        }
    // The joined pieces equal the word, so no letter was lost at a break and no hyphen was added.
    QCOMPARE(read, word);
    // Rows of one line stand equally far apart, the fallback face's too.
    QVector<double> tops;
    for (const char* number : {"0000062", "0000063", "0000064"}) tops << text->find(QString::fromLatin1(number)).value(0).mm.top();
    // The rows print by pupil and not by book number, so the tops are sorted before the gaps
    // between neighbours are compared.
    std::sort(tops.begin(), tops.end());
    QVERIFY2(std::abs((tops[1] - tops[0]) - (tops[2] - tops[1])) < 0.1,
             qPrintable(QStringLiteral("%1 %2 %3").arg(tops[0]).arg(tops[1]).arg(tops[2])));
}

QTEST_MAIN(tst_lists)
#include "tst_lists.moc"
