// The reservation list on the tab "予約状況": listing everything, one user or
// one title, the column-title sort shared with the tab "予約", deletion with
// the reserved flags kept right, the school-year adjustment and the clean-up
// of rows whose book is gone.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include "support/Find.h"
#include "ReservationFixture.h"
#include "ui/Controls.h"
#include "circulation/U_Fgyoumu1.h"
#include "core/WorkValues.h"
#include "reservations/ReservationStatusTab.h"
#include "reservations/ReservationTab.h"
#include "core/EntryRules.h"
#include "ui/ResultGrid.h"

namespace {

// Columns of XDBGrid1.
enum { BookCol, TitleCol, OnLoanCol, DueCol, UserCol, NameCol, TimeCol, NumberCol, MemoCol };

// ISBN of the two copies 101 and 102. Given to reserve() as the key, it ties a reservation to the
// title and not just to one copy.
const QString Kokoro = QStringLiteral("9784101010014");

// Fixture for one case: a library with four books and three users, the sort and the tab on top of
// them. The tab refers to the first two, so they are declared before it. listed() and column()
// read the grid, stored() and flagged() read the tables, so a case can tell a change on screen
// from one in the database.
struct Status {
    ReservationLibrary library;
    core::ListSort sort;
    ReservationStatusTab tab;

    // Users 青木, 井上 and 佐藤; two copies of こころ with one ISBN, a book
    // without ISBN and 坊っちゃん.
    explicit Status(int scheme = 4, int keyLength = 13) : library(scheme, keyLength), tab(library.desk(), sort) {
        // Library and tab get the same scheme. It settles which user number is shown, 10101 or
        // 000001, and by which the full list is ordered.
        tab.applyScheme(scheme);
        tab.resize(1000, 500);
        tab.show();
        library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
        library.user(QStringLiteral("000002"), QStringLiteral("10102"), QStringLiteral("井上"));
        library.user(QStringLiteral("000003"), QStringLiteral("10103"), QStringLiteral("佐藤"));
        library.book(101, QStringLiteral("こころ"), Kokoro);
        library.book(102, QStringLiteral("こころ"), Kokoro);
        library.book(201, QStringLiteral("アルプスの少女"));
        library.book(301, QStringLiteral("坊っちゃん"), QStringLiteral("9784101010021"));
    }

    ui::ResultGrid* grid() { return child<ui::ResultGrid>(tab, "XDBGrid1"); }
    ScriptedModal& script() { return library.t.script; }
    store::Connection& lib() { return library.lib(); }

    // Without a key the reservation stands for that one book alone, as for a book without ISBN.
    void reserve(qint64 book, int no, const QString& nameId, const QString& when, const QString& key = QString()) {
        library.reservation(book, no, nameId, when, key);
    }
    // Sets the reserved flag directly in the table. Cases flag every copy of a title this way,
    // also a copy such as 102 that has no reservation row of its own.
    void flag(std::initializer_list<qint64> books) {
        for (qint64 b : books)
            lib().execute(QStringLiteral("UPDATE Book SET yoyakuF=1 WHERE BOOK_ID=:b"), {{QStringLiteral("b"), b}});
    }
    // A real click on the button, so the tab's own handling of the choice runs, which setting an
    // index might not show.
    void choose(int mode) { child<ui::RadioGroup>(tab, "RadioGroup3")->button(mode)->click(); }
    void enter(QLineEdit* box, const QString& text) {
        box->setFocus();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Five pixels inside the section's left edge, in viewport coordinates; the column must not be
    // scrolled out of view.
    void clickTitle(int column) {
        QTableView* v = grid()->view();
        QHeaderView* h = v->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, 5));
    }
    // Goes through the rows read, including those a filter hides. Cases about filters add
    // isRowShown() to it.
    QStringList column(int c) {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r) out << grid()->displayText(r, c);
        return out;
    }
    // "book/number" of each listed reservation.
    QStringList listed() {
        // Keeps the last three digits of the padded number: "0000101" becomes 101, and book 1001
        // appears as 001. The number comes from a hidden column, whose text can still be read.
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r)
            out << grid()->displayText(r, BookCol).right(3) + QLatin1Char('/') + grid()->displayText(r, NumberCol);
        return out;
    }
    // The table itself in a fixed order, whatever the grid shows or how it is sorted.
    QStringList stored() {
        QStringList out;
        for (const auto& r : lib().query(QStringLiteral("SELECT Book_ID, yoyaku_No FROM yoyaku ORDER BY Book_ID, yoyaku_No")))
            out << QStringLiteral("%1/%2").arg(r.integer(0)).arg(r.integer(1));
        return out;
    }
    QList<qint64> flagged() {
        QList<qint64> out;
        for (const auto& r : lib().query(QStringLiteral("SELECT BOOK_ID FROM Book WHERE yoyakuF=1 ORDER BY BOOK_ID")))
            out << r.integer(0);
        return out;
    }
};

}  // namespace

class tst_ReservationStatus : public QObject {
    Q_OBJECT
private slots:
    void enteringListsEverything();
    void oneUser_data();
    void oneUser();
    void titleNumberRule_data();
    void titleNumberRule();
    void oneTitle_data();
    void oneTitle();
    void allOrderedByScheme_data();
    void allOrderedByScheme();

    void titleClicksCycle();
    void sortByEachKindOfColumn_data();
    void sortByEachKindOfColumn();
    void sortSharedWithEntryTab();

    void deletion_data();
    void deletion();
    void deletionDeclinedOrImpossible();

    void adjustment();
    void adjustmentIsAllOrNothing();
    void cleanUp();
    void cleanUpFailureRollsBack();

    void memoEditStored();
    void filterNarrowsTheShownRows();
    void newSearchClearsTheFilters();
    void onTheCirculationWindow();
};

// Entering the tab lists everything and forgets the search mode chosen before.
void tst_ReservationStatus::enteringListsEverything() {
    Status s;
    s.reserve(301, 1, QStringLiteral("000002"), QStringLiteral("2025-06-03 09:00:00"));
    s.reserve(101, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 09:00:00"), Kokoro);
    s.reserve(201, 1, QStringLiteral("000099"), QStringLiteral("2025-06-02 09:00:00"));  // user gone
    // Two loans, the first still open and the second returned, which is what the empty kashiFlg
    // means here. Borrower and reserver differ, so a mix-up of the two users would show.
    s.lib().execute(QStringLiteral("INSERT INTO kashibo (BOOK_ID, NAME_ID, henkyakuyotei, kashiFlg) VALUES "
                                   "(101, '000003', '2025-06-20', '1'), (301, '000003', '2025-05-20', '')"));
    // A mode is chosen first so that openList() has something to reset.
    s.choose(ReservationStatusTab::ByUser);
    QVERIFY(child<QWidget>(s.tab, "Panel5")->isVisible());

    s.tab.openList();
    // -1 means that no mode is chosen; with it both search panels are hidden.
    QCOMPARE(child<ui::RadioGroup>(s.tab, "RadioGroup3")->itemIndex(), -1);
    QVERIFY(!child<QWidget>(s.tab, "Panel5")->isVisible());
    QVERIFY(!child<QWidget>(s.tab, "Panel6")->isVisible());
    // The times would give 101, 201, 301, as would the book numbers. The rows come as they were
    // stored, and the reservation of the user who is gone is still among them.
    QCOMPARE(s.listed(), (QStringList{"301/1", "101/1", "201/1"}));
    QCOMPARE(s.grid()->footerText(), QStringLiteral("3"));
    QCOMPARE(s.column(BookCol).at(1), QStringLiteral("0000101"));
    QCOMPARE(s.column(TitleCol), (QStringList{"坊っちゃん", "こころ", "アルプスの少女"}));
    // Only the open loan shows: 101 is out, 301 came back.
    QCOMPARE(s.column(OnLoanCol), (QStringList{"", "1", ""}));
    QCOMPARE(s.column(DueCol), (QStringList{"", "2025/06/20", ""}));
    // A user who is gone leaves an empty user number and name.
    QCOMPARE(s.column(UserCol), (QStringList{"10102", "10101", ""}));
    QCOMPARE(s.column(NameCol), (QStringList{"井上", "青木", ""}));
    // Hidden, yet still part of the grid, which keeps メモ at index 8 and lets listed() read the
    // number.
    QVERIFY(!s.grid()->isColumnVisible(NumberCol));
    const QStringList captions{"図書番号", "書名", "貸出中", "返却予定日", "利用者番号", "予約者", "予約日時", "予約番号", "メモ"};
    for (int c = 0; c < captions.size(); ++c) QCOMPARE(s.grid()->column(c).caption, captions.at(c));
}

void tst_ReservationStatus::oneUser_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("messages");
    // Oldest reservation first, 06-02 before 06-03, although 101 was stored before 102.
    const QStringList aoki{"102/1", "101/1"};
    // Storage order, as openList() left it: with nothing typed the list stays as it is.
    const QStringList all{"101/1", "301/1", "102/1"};
    const QStringList none;
    const QStringList notFound{QStringLiteral("該当者はいません")};
    QTest::newRow("operational number") << 4 << "10101" << aoki << none;
    QTest::newRow("fixed number under scheme 4") << 4 << "000001" << aoki << none;
    QTest::newRow("fixed number under scheme 5") << 5 << "000001" << aoki << none;
    QTest::newRow("other characters dropped") << 4 << "A10101" << aoki << none;
    // A known user without reservations gives an open, empty list and no message, unlike an
    // unknown number.
    QTest::newRow("user without reservations") << 4 << "10103" << none << none;
    QTest::newRow("unknown number") << 4 << "10199" << none << notFound;
    // A short number is neither filled up nor taken as the beginning of 10101.
    QTest::newRow("four digits") << 4 << "1010" << none << notFound;
    QTest::newRow("nothing typed") << 4 << "" << all << none;
}

// Opens the full list first, so each row of data shows what the search does to a list already on
// screen.
void tst_ReservationStatus::oneUser() {
    QFETCH(int, scheme);
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, messages);
    Status s(scheme);
    s.reserve(101, 1, QStringLiteral("000001"), QStringLiteral("2025-06-03 09:00:00"), Kokoro);
    s.reserve(301, 1, QStringLiteral("000002"), QStringLiteral("2025-06-01 09:00:00"));
    s.reserve(102, 1, QStringLiteral("000001"), QStringLiteral("2025-06-02 09:00:00"), Kokoro);
    s.tab.openList();
    s.choose(ReservationStatusTab::ByUser);
    // Choosing the mode puts the cursor into its box, so that a card can be scanned straight away.
    QCOMPARE(s.tab.focusWidget(), child(s.tab, "Edit12"));
    s.enter(child(s.tab, "Edit12"), typed);
    QCOMPARE(s.listed(), listed);
    QCOMPARE(s.script().texts(), messages);
    // Emptied after a failed search too, otherwise the next scan would be added to the old number.
    QCOMPARE(child(s.tab, "Edit12")->text(), QString());
    // Only an unknown user closes the list; an empty result leaves it open.
    QCOMPARE(s.grid()->isOpen(), messages.isEmpty());
}

// How a typed or scanned code becomes a book number, by its length. In 9784120000101 the last
// seven digits are 0000101, so 101; the last nine would give 120000101. In 978412345678 the digits
// 6 to 11 are 234567, and the 1 put in front makes 1234567.
void tst_ReservationStatus::titleNumberRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("number");
    QTest::newRow("13 digits: last 7, not last 9") << "9784120000101" << qint64(101);
    QTest::newRow("12 digits: 1 + digits 6-11") << "978412345678" << qint64(1234567);
    QTest::newRow("10 digits: last 7") << "0123456789" << qint64(3456789);
    QTest::newRow("short") << "0000101" << qint64(101);
    // Text without digits gives 0 rather than an error.
    QTest::newRow("nothing") << "-" << qint64(0);
}

void tst_ReservationStatus::titleNumberRule() {
    QFETCH(QString, typed);
    QFETCH(qint64, number);
    // The rule is a plain function, so neither tab nor library is needed here.
    QCOMPARE(entry::listedBookNumberOf(typed), number);
}

void tst_ReservationStatus::oneTitle_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    // Ordered by time across both copies: 06-01 on 102, then 06-02 and 06-03 on 101.
    const QStringList kokoro{"102/1", "101/1", "101/2"};
    QTest::newRow("a copy lists the whole title") << "101" << kokoro;
    QTest::newRow("the other copy") << "0000102" << kokoro;
    QTest::newRow("13-digit scan") << "9784120000101" << kokoro;
    // 201 exists but nobody waits for it, and 999 does not exist. Both end in the same message, so
    // the librarian is not told which it was.
    QTest::newRow("no reservation") << "201" << QStringList();
    QTest::newRow("no such book") << "999" << QStringList();
}

// The typed number names one copy, and the list covers all copies with its ISBN.
void tst_ReservationStatus::oneTitle() {
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    Status s;
    s.reserve(101, 1, QStringLiteral("000001"), QStringLiteral("2025-06-02 09:00:00"), Kokoro);
    s.reserve(102, 1, QStringLiteral("000002"), QStringLiteral("2025-06-01 09:00:00"), Kokoro);
    s.reserve(101, 2, QStringLiteral("000003"), QStringLiteral("2025-06-03 09:00:00"), Kokoro);
    // Another title with the earliest time of all: it would come first if the search let it
    // through.
    s.reserve(301, 1, QStringLiteral("000003"), QStringLiteral("2025-05-01 09:00:00"));
    s.choose(ReservationStatusTab::ByBook);
    QVERIFY(child<QWidget>(s.tab, "Panel6")->isVisible());
    QVERIFY(!child<QWidget>(s.tab, "Panel5")->isVisible());
    s.enter(child(s.tab, "Edit14"), typed);
    QCOMPARE(s.listed(), listed);
    QCOMPARE(s.script().texts(),
             listed.isEmpty() ? QStringList{QStringLiteral("この図書は予約者がいません")} : QStringList());
    // The list stays open even when it is empty, whereas a search for an unknown user closes it.
    QVERIFY(s.grid()->isOpen());
    QCOMPARE(child(s.tab, "Edit14")->text(), QString());
}

// Ordered by user number, then by time. Under scheme 4 佐藤 (10100) leads with 102, then 青木 (10101)
// with 301/2 and 101/1, then 井上 (10102). Under scheme 5 青木 (000001) leads and 佐藤 (000003) comes
// last.
void tst_ReservationStatus::allOrderedByScheme_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("operational number") << 4 << QStringList{"102/1", "301/2", "101/1", "301/1"};
    QTest::newRow("fixed number") << 5 << QStringList{"301/2", "101/1", "301/1", "102/1"};
}

void tst_ReservationStatus::allOrderedByScheme() {
    QFETCH(int, scheme);
    QFETCH(QStringList, listed);
    Status s(scheme);
    // 佐藤 comes first by operational number, last by fixed number.
    s.lib().execute(QStringLiteral("UPDATE Name SET seito_No='10100' WHERE NAME_ID='000003'"));
    // The times run against the storage order, so 青木's 301/2 of 06-01 has to overtake 101/1 of
    // 06-04, which was stored first.
    s.reserve(101, 1, QStringLiteral("000001"), QStringLiteral("2025-06-04 09:00:00"));
    s.reserve(102, 1, QStringLiteral("000003"), QStringLiteral("2025-06-03 09:00:00"));
    s.reserve(301, 1, QStringLiteral("000002"), QStringLiteral("2025-06-02 09:00:00"));
    s.reserve(301, 2, QStringLiteral("000001"), QStringLiteral("2025-06-01 09:00:00"));
    s.choose(ReservationStatusTab::All);
    QCOMPARE(s.listed(), listed);
    QCOMPARE(s.column(UserCol).first(), scheme == 4 ? QStringLiteral("10100") : QStringLiteral("000001"));
}

// Clicks on one title go through three states: ascending, descending, and back to the order by
// reservation time. The sort lives in the shared ListSort, so it also holds for the queries that
// follow.
void tst_ReservationStatus::titleClicksCycle() {
    Status s;
    // By operational number: 坊っちゃん (10101), アルプス (10102), こころ (10103).
    s.reserve(101, 1, QStringLiteral("000003"), QStringLiteral("2025-06-01 09:00:00"));
    s.reserve(201, 1, QStringLiteral("000002"), QStringLiteral("2025-06-03 09:00:00"));
    s.reserve(301, 1, QStringLiteral("000001"), QStringLiteral("2025-06-02 09:00:00"));
    s.tab.openList();
    // By character code: こ (U+3053), ア (U+30A2), 坊 (U+574A). The order by time below differs from
    // both title orders, so the three states can be told apart.
    const QStringList ascending{"こころ", "アルプスの少女", "坊っちゃん"};
    const QStringList descending{"坊っちゃん", "アルプスの少女", "こころ"};
    const QStringList byTime{"こころ", "坊っちゃん", "アルプスの少女"};

    s.clickTitle(TitleCol);
    QCOMPARE(s.sort.setting(), QStringLiteral("syomei2 ASC"));
    QCOMPARE(s.column(TitleCol), ascending);
    s.clickTitle(TitleCol);
    QCOMPARE(s.column(TitleCol), descending);
    QHeaderView* header = s.grid()->view()->horizontalHeader();
    // The arrow in the header must agree with the order of the rows.
    QCOMPARE(header->sortIndicatorSection(), int(TitleCol));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // A later query keeps the order over its own ORDER BY.
    s.choose(ReservationStatusTab::All);
    QCOMPARE(s.column(TitleCol), descending);
    // The third click does not remove the order but replaces it by the time, and the arrow moves
    // to that column.
    s.clickTitle(TitleCol);
    QCOMPARE(s.sort.setting(), QStringLiteral("yoyakuDTime ASC"));
    QCOMPARE(s.column(TitleCol), byTime);
    QCOMPARE(header->sortIndicatorSection(), int(TimeCol));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    s.choose(ReservationStatusTab::All);
    QCOMPARE(s.column(TitleCol), byTime);
    // Another column starts its own cycle.
    s.clickTitle(UserCol);
    // The check of the setting is needed here: by user number the rows happen to stand as they do
    // for the title descending, so the rows alone would not prove the change.
    QCOMPARE(s.sort.setting(), QStringLiteral("利用者番号 ASC"));
    QCOMPARE(s.column(TitleCol), descending);
}

void tst_ReservationStatus::sortByEachKindOfColumn_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("listed");
    // 001/1 is book 1001. Compared as unpadded text, "1001" would come before "101"; by value it
    // is last.
    QTest::newRow("book number by value") << int(BookCol) << QStringList{"101/1", "201/1", "001/1"};
    // 201 is not on loan and comes first. 1001 and 101 share the value 1, and 1001 was both stored
    // and reserved earlier.
    QTest::newRow("on loan: empty first") << int(OnLoanCol) << QStringList{"201/1", "001/1", "101/1"};
    // No date comes before any date, then 06-12 for 1001 and 06-30 for 101.
    QTest::newRow("due date") << int(DueCol) << QStringList{"201/1", "001/1", "101/1"};
    QTest::newRow("user number") << int(UserCol) << QStringList{"001/1", "201/1", "101/1"};
}

// The four cases use one set of rows, stored as 1001, 201, 101, and each sorts by a single click.
void tst_ReservationStatus::sortByEachKindOfColumn() {
    QFETCH(int, column);
    QFETCH(QStringList, listed);
    Status s;
    // A four-digit number, needed to tell an order by value from an order by text.
    s.library.book(1001, QStringLiteral("ぐりとぐら"));
    s.reserve(1001, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 09:00:00"));
    s.reserve(201, 1, QStringLiteral("000002"), QStringLiteral("2025-06-02 09:00:00"));
    s.reserve(101, 1, QStringLiteral("000003"), QStringLiteral("2025-06-03 09:00:00"));
    s.lib().execute(QStringLiteral("INSERT INTO kashibo (BOOK_ID, NAME_ID, henkyakuyotei, kashiFlg) VALUES "
                                   "(101, '000002', '2025-06-30', '1'), (1001, '000003', '2025-06-12', '1')"));
    s.tab.openList();
    s.clickTitle(column);
    QCOMPARE(s.listed(), listed);
}

void tst_ReservationStatus::sortSharedWithEntryTab() {
    Status s;
    WorkValues work;
    // Built on the same sort object as the status tab, and that is the only link between the two
    // in this case.
    ReservationTab entryTab(s.library.desk(), work, s.sort);
    s.reserve(101, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 09:00:00"), Kokoro);
    s.reserve(102, 1, QStringLiteral("000003"), QStringLiteral("2025-06-02 09:00:00"), Kokoro);
    s.reserve(101, 2, QStringLiteral("000002"), QStringLiteral("2025-06-03 09:00:00"), Kokoro);
    s.tab.openList();
    // The sort is set on the status tab before the entry tab has listed anything.
    s.clickTitle(NameCol);

    auto* book = entryTab.findChild<QLineEdit*>(QStringLiteral("Edit11"));
    book->setText(QStringLiteral("101"));
    // Calls the handler for Enter directly instead of sending the key, since the entry tab is not
    // shown.
    entryTab.Edit11KeyPress();
    auto* grid = entryTab.findChild<ui::ResultGrid*>(QStringLiteral("DBGrid5"));
    QStringList names;
    for (int r = 0; r < grid->rowCount(); ++r) names << grid->displayText(r, 2);
    // By name: 井 (U+4E95), 佐 (U+4F50), 青 (U+9752). That is exactly the reverse of the order by
    // time, so the entry tab cannot pass with a plain list by time.
    QCOMPARE(names, (QStringList{"井上", "佐藤", "青木"}));
}

// Each row gives the reservations and flags before, the grid row to delete, and what must be left
// of both.
void tst_ReservationStatus::deletion_data() {
    QTest::addColumn<QString>("rows");  // yoyaku values: book, number, user, time, ISBN key
    QTest::addColumn<QList<qint64>>("flags");
    QTest::addColumn<int>("row");  // listed in storage order
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QList<qint64>>("flagsLeft");
    // Only 101/1 is selected, but 101/2 of the same user goes with it. 101/3 belongs to another
    // user and stays, and because of it both copies keep their flags.
    QTest::newRow("two on one copy go together; rows without book or user are swept")
        << "(101,1,'000001','2025-06-01','" + Kokoro + "'),(101,2,'000001','2025-06-02','" + Kokoro +
               "'),(101,3,'000002','2025-06-03','" + Kokoro + "'),(301,1,NULL,'2025-06-04',''),"
               "(NULL,1,'000003','2025-06-05','')"
        << QList<qint64>{101, 102} << 0 << QStringList{"101/3"} << QList<qint64>{101, 102};
    // The reservation was made on 102, yet the flag of 101 goes too, as no reservation with that
    // ISBN is left. 301 has its own reservation and is not touched.
    QTest::newRow("last of a title clears every copy with its ISBN")
        << "(102,1,'000001','2025-06-01','" + Kokoro + "'),(301,1,'000002','2025-06-02','9784101010021')"
        << QList<qint64>{101, 102, 301} << 0 << QStringList{"301/1"} << QList<qint64>{301};
    // 101 has no reservation of its own left but keeps its flag, since the one on 102 is for the
    // same title.
    QTest::newRow("another copy of the title still reserved")
        << "(101,1,'000001','2025-06-01','" + Kokoro + "'),(102,1,'000002','2025-06-02','" + Kokoro + "')"
        << QList<qint64>{101, 102} << 0 << QStringList{"102/1"} << QList<qint64>{101, 102};
    // The flag is cleared by book number here. An empty key says nothing about a title and must
    // not reach other books.
    QTest::newRow("book without ISBN clears only itself")
        << "(201,1,'000001','2025-06-01',''),(101,1,'000002','2025-06-02','" + Kokoro + "')"
        << QList<qint64>{101, 102, 201} << 0 << QStringList{"101/1"} << QList<qint64>{101, 102};
}

void tst_ReservationStatus::deletion() {
    QFETCH(QString, rows);
    QFETCH(QList<qint64>, flags);
    QFETCH(int, row);
    QFETCH(QStringList, left);
    QFETCH(QList<qint64>, flagsLeft);
    Status s;
    s.lib().execute(QStringLiteral("INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, yoyakuDTime, ISBN_ID) VALUES ") + rows);
    // flag() takes a braced list, which cannot be made from a QList, so it is called once for each
    // book.
    for (qint64 b : flags) s.flag({b});
    s.tab.openList();
    // The list was just opened without a sort, so the row index follows the order in the VALUES
    // text.
    s.grid()->setCurrentRow(row);
    child<QPushButton>(s.tab, "Button5")->click();
    // The question is the only message. As no answer was queued, the deletion goes ahead.
    QCOMPARE(s.script().texts(), QStringList{QStringLiteral("ポインタ行の貸出予約を解消してもいいですか。")});
    QCOMPARE(s.script().messages.first().kind, ui::MsgKind::Warning);
    QCOMPARE(s.stored(), left);
    QCOMPARE(s.flagged(), flagsLeft);
    // The list is read again with its text.
    QCOMPARE(s.listed(), left);
}

// Three ways in which a click on the delete button must leave the tables as they are.
void tst_ReservationStatus::deletionDeclinedOrImpossible() {
    Status s;
    s.reserve(101, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 09:00:00"), Kokoro);
    s.reserve(201, 1, QStringLiteral("000099"), QStringLiteral("2025-06-02 09:00:00"));  // user gone
    s.flag({101, 102, 201});

    // Nothing listed: nothing to ask about.
    child<QPushButton>(s.tab, "Button5")->click();
    QVERIFY(s.script().messages.isEmpty());

    s.choose(ReservationStatusTab::ByBook);
    s.enter(child(s.tab, "Edit14"), QStringLiteral("101"));
    // The No applies to the next question only, the one asked by the click below.
    s.script().answers.enqueue(ui::Answer::No);
    child<QPushButton>(s.tab, "Button5")->click();
    QCOMPARE(s.stored(), (QStringList{"101/1", "201/1"}));
    QCOMPARE(s.listed(), QStringList{"101/1"});  // reopened with the title's text

    // The row of a user who is gone carries no user number to delete by.
    s.tab.openList();
    // Row 1 is 201, whose user 000099 does not exist.
    s.grid()->setCurrentRow(1);
    child<QPushButton>(s.tab, "Button5")->click();
    QCOMPARE(s.stored(), (QStringList{"101/1", "201/1"}));
    // The flags have to survive as well: clearing them without deleting the row would hide a
    // waiting reservation.
    QCOMPARE(s.flagged(), (QList<qint64>{101, 102, 201}));
}

// The adjustment copies the current user number, name and ISBN into the stored reservations. The
// library is set up with a key length of 12, to show that the ISBN is written in full all the
// same.
void tst_ReservationStatus::adjustment() {
    Status s(4, 12);
    const QString adjust =
        QStringLiteral("予約簿の調整をします。\n他の場所で図書ソフトが動いていないことを確認して実行してください。");
    // Stored last year: old operational number and name, a 12-character key.
    s.lib().execute(QStringLiteral(
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, yoyakuDTime, ISBN_ID) VALUES "
        "(101, 1, '000001', '09901', '青木（旧）', '2025-04-01 09:00:00', '978410101001'),"
        "(301, 1, '000099', '09999', '卒業生', '2025-04-02 09:00:00', '978410101002'),"
        "(999, 1, '000002', '09902', '井上（旧）', '2025-04-03 09:00:00', 'OLD')"));
    // The three stored columns in book order: 101 with everything present, 301 without its user,
    // 999 without its book.
    auto rowsNow = [&] {
        QStringList out;
        for (const auto& r : s.lib().query(QStringLiteral("SELECT Seito_No, Name, ISBN_ID FROM yoyaku ORDER BY Book_ID")))
            out << r.text(0) + QLatin1Char('|') + r.text(1) + QLatin1Char('|') + r.text(2);
        return out;
    };
    const QStringList before = rowsNow();
    s.tab.openList();

    // First a refusal: nothing may be written, and the list must still be open afterwards.
    s.script().answers.enqueue(ui::Answer::No);
    child<QPushButton>(s.tab, "Button9")->click();
    QCOMPARE(rowsNow(), before);
    QCOMPARE(s.script().texts(), QStringList{adjust});
    QCOMPARE(s.script().messages.first().kind, ui::MsgKind::Warning);
    QVERIFY(s.grid()->isOpen());

    // Clears the log so that the second run is compared by itself: the question and the closing
    // message.
    s.script().clear();
    child<QPushButton>(s.tab, "Button9")->click();
    QCOMPARE(s.script().texts(), (QStringList{adjust, QStringLiteral("予約簿の調整が終わりました。")}));
    // The current user data and the book's ISBN as stored, not cut; a user
    // or book that is gone leaves its part unchanged.
    QCOMPARE(rowsNow(), (QStringList{"10101|青木|9784101010014", "09999|卒業生|9784101010021", "10102|井上|OLD"}));
    // The list has been read again and still holds the rows whose user or book is gone.
    QCOMPARE(s.grid()->rowCount(), 3);
}

// One refused row must undo the whole adjustment.
void tst_ReservationStatus::adjustmentIsAllOrNothing() {
    Status s;
    // The trigger stops only the ISBN update of book 301. Changes made before that point, such as
    // those to 101, have gone through by then and must be taken back.
    s.lib().execute(QStringLiteral(
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, ISBN_ID) VALUES "
        "(101, 1, '000001', '09901', '旧', 'x'), (301, 1, '000002', '09902', '旧', 'y');"
        "CREATE TRIGGER refuse BEFORE UPDATE OF ISBN_ID ON yoyaku WHEN OLD.Book_ID = 301 BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    child<QPushButton>(s.tab, "Button9")->click();
    // The question and the error; the closing message of a finished run does not appear.
    QCOMPARE(s.script().messages.size(), 2);
    QCOMPARE(s.script().messages.last().kind, ui::MsgKind::Error);
    // Both old numbers begin with 099, so a count of 2 means that neither row kept a change.
    QCOMPARE(s.lib().scalar(QStringLiteral("SELECT COUNT(*) FROM yoyaku WHERE Seito_No LIKE '099%'")).toInt(), 2);
    // The list was not open before the click, so the adjustment opens it even after a failure.
    QVERIFY(s.grid()->isOpen());
}

// Removes loans and reservations whose book is no longer in the library. The button is hidden
// until the label is double-clicked.
void tst_ReservationStatus::cleanUp() {
    Status s;
    QVERIFY(!child<QPushButton>(s.tab, "Button12")->isVisible());
    QTest::mouseDClick(child<ui::ClickLabel>(s.tab, "Label51"), Qt::LeftButton);
    QVERIFY(child<QPushButton>(s.tab, "Button12")->isVisible());

    // Only 101 exists. 998 is an open loan and 999 a closed one, and both must go: the missing
    // book decides, not the state of the loan.
    s.lib().execute(QStringLiteral(
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg) VALUES (101, '000001', '1'), (999, '000001', ''), "
        "(998, '000002', '1');"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID) VALUES (101, 1, '000001'), (999, 1, '000002'), "
        "(999, 2, '000003');"));
    s.tab.openList();
    // Loans and reservations as one text, such as "3/3", so that one comparison covers both
    // tables.
    auto counts = [&] {
        return s.lib().scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM kashibo) || '/' || (SELECT COUNT(*) FROM yoyaku)"))
            .toString();
    };
    s.script().answers.enqueue(ui::Answer::No);
    child<QPushButton>(s.tab, "Button12")->click();
    QCOMPARE(counts(), QStringLiteral("3/3"));

    child<QPushButton>(s.tab, "Button12")->click();
    QCOMPARE(counts(), QStringLiteral("1/1"));
    QCOMPARE(s.lib().scalar(QStringLiteral("SELECT BOOK_ID FROM kashibo")).toInt(), 101);
    QCOMPARE(s.stored(), QStringList{"101/1"});
    // One question for each click, the refused and the accepted one. No message follows the
    // clean-up.
    QCOMPARE(s.script().texts(),
             QStringList(2, QStringLiteral("実行すると、予約簿と貸出簿の不要レコードが削除されます。")));
    QCOMPARE(s.grid()->rowCount(), 3);  // not read again
}

// The trigger refuses the deletion of reservations, so the loan for 999 may not disappear either.
void tst_ReservationStatus::cleanUpFailureRollsBack() {
    Status s;
    s.lib().execute(QStringLiteral(
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg) VALUES (999, '000001', '');"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID) VALUES (999, 1, '000002');"
        "CREATE TRIGGER refuse BEFORE DELETE ON yoyaku BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    child<QPushButton>(s.tab, "Button12")->click();
    QCOMPARE(s.script().messages.size(), 1);  // the question only
    // The loan is still there: its deletion, if already done, was taken back together with the
    // failed one.
    QCOMPARE(s.lib().scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo")).toInt(), 1);
    // A transaction left open would keep later work on this connection from being committed.
    QVERIFY(!s.lib().inTransaction());
}

// Both reservations are for book 101, so the book number alone does not identify the row to store
// the memo in.
void tst_ReservationStatus::memoEditStored() {
    Status s;
    s.reserve(101, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 09:00:00"));
    s.reserve(101, 2, QStringLiteral("000002"), QStringLiteral("2025-06-02 09:00:00"));
    s.tab.openList();
    ui::ResultModel* m = s.grid()->model();
    // The title comes from the book and cannot be edited in the list.
    QVERIFY(!(m->flags(m->index(0, TitleCol)) & Qt::ItemIsEditable));
    QVERIFY(m->setData(m->index(1, MemoCol), QStringLiteral("電話済み"), Qt::EditRole));
    QCOMPARE(s.lib().scalar(QStringLiteral("SELECT Memo FROM yoyaku WHERE yoyaku_No=2")).toString(), QStringLiteral("電話済み"));
    // Makes sure the memo was not written to the other reservation of the same book as well.
    QCOMPARE(s.lib().scalar(QStringLiteral("SELECT COUNT(*) FROM yoyaku WHERE Memo <> ''")).toInt(), 1);
}

// A filter hides rows without removing them: they keep their index, and the delete button works on
// what is still shown.
void tst_ReservationStatus::filterNarrowsTheShownRows() {
    Status s;
    s.reserve(301, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 09:00:00"));
    s.reserve(101, 1, QStringLiteral("000002"), QStringLiteral("2025-06-02 09:00:00"), Kokoro);
    s.reserve(102, 1, QStringLiteral("000003"), QStringLiteral("2025-06-03 09:00:00"), Kokoro);
    s.tab.openList();
    // listed() gives all rows read; this keeps those the filter lets through.
    auto shown = [&] {
        QStringList out;
        const QStringList all = s.listed();
        for (int r = 0; r < all.size(); ++r)
            if (s.grid()->isRowShown(r)) out << all.at(r);
        return out;
    };
    s.grid()->filterBox(TitleCol)->setText(QStringLiteral("ここ"));
    QCOMPARE(shown(), (QStringList{"101/1", "102/1"}));
    // The rows shown and the rows read.
    QCOMPARE(s.grid()->footerText(), QStringLiteral("2 / 3件"));
    // The current row moves off a row that is no longer shown, so a
    // deletion never hits a row the librarian cannot see.
    QCOMPARE(s.grid()->currentRow(), 1);
    // Found inside 10103. The two boxes work together, so the row must match both.
    QTest::keyClicks(s.grid()->filterBox(UserCol), QStringLiteral("103"));
    QCOMPARE(shown(), QStringList{"102/1"});

    // The filters hold when the list is read again.
    s.choose(ReservationStatusTab::All);
    QCOMPARE(shown(), QStringList{"102/1"});
    child<QPushButton>(s.tab, "Button5")->click();
    // The current row had moved to 102/1, the only one shown, and this is the one deleted.
    QCOMPARE(s.stored(), (QStringList{"101/1", "301/1"}));
    // The filters outlast the deletion as well: two rows were read again and none of them matches.
    QCOMPARE(s.grid()->footerText(), QStringLiteral("0 / 2件"));
    // With no row shown there is no current row, so another click on the delete button has nothing
    // to act on.
    QCOMPARE(s.grid()->current(), nullptr);
}

// A search for a user or a title empties the filter boxes. Choosing すべて, as the case above does,
// keeps them.
void tst_ReservationStatus::newSearchClearsTheFilters() {
    Status s;
    s.reserve(301, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 09:00:00"));
    s.reserve(101, 1, QStringLiteral("000002"), QStringLiteral("2025-06-02 09:00:00"), Kokoro);
    s.reserve(102, 1, QStringLiteral("000003"), QStringLiteral("2025-06-03 09:00:00"), Kokoro);
    s.tab.openList();
    auto shown = [&] {
        QStringList out;
        const QStringList all = s.listed();
        for (int r = 0; r < all.size(); ++r)
            if (s.grid()->isRowShown(r)) out << all.at(r);
        return out;
    };
    // A filter left over from the full list.
    s.grid()->filterBox(TitleCol)->setText(QStringLiteral("坊っちゃん"));
    QCOMPARE(shown(), QStringList{"301/1"});

    // The leftover filter would hide both rows of こころ, so the search would seem to find nothing.
    s.choose(ReservationStatusTab::ByBook);
    s.enter(child(s.tab, "Edit14"), QStringLiteral("101"));
    QCOMPARE(s.script().texts(), QStringList());  // not "この図書は予約者がいません"
    QCOMPARE(s.grid()->filterBox(TitleCol)->text(), QString());
    QCOMPARE(shown(), (QStringList{"101/1", "102/1"}));
    // Just the number of rows, without the "shown / read" form: no filter is active.
    QCOMPARE(s.grid()->footerText(), QStringLiteral("2"));

    // The same for the search by user: 佐藤 would hide 青木's reservation.
    s.grid()->filterBox(NameCol)->setText(QStringLiteral("佐藤"));
    s.choose(ReservationStatusTab::ByUser);
    s.enter(child(s.tab, "Edit12"), QStringLiteral("10101"));
    QCOMPARE(s.grid()->filterBox(NameCol)->text(), QString());
    QCOMPARE(shown(), QStringList{"301/1"});
    QCOMPARE(s.grid()->footerText(), QStringLiteral("1"));
}

// The tab inside its real window: listing on entry, leaving and coming back, and closing the
// window. The desk is set up by hand under scheme 5, without the fixture above.
void tst_ReservationStatus::onTheCirculationWindow() {
    TestDesk t(true);
    t.openLibrary(5);
    t.lib().execute(QStringLiteral(
        "INSERT INTO Name (NAME_ID, seito_No, NAME) VALUES ('000001', '10101', '青木');"
        "INSERT INTO Book (BOOK_ID, syomei2) VALUES (101, 'こころ');"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, yoyakuDTime) VALUES (101, 1, '000001', '2025-06-01');"));
    TFgyoumu1& w = *t.desk->fgyoumu1;
    w.show();
    ReservationStatusTab& tab = *w.reservationStatusTab();
    // Selecting the tab is enough to fill the list; openList() is not called here.
    w.selectTab(TFgyoumu1::TabReservationStatus);
    QCOMPARE(child<ui::ResultGrid>(tab, "XDBGrid1")->rowCount(), 1);
    QCOMPARE(child<ui::ResultGrid>(tab, "XDBGrid1")->displayText(0, UserCol), QStringLiteral("000001"));
    // Under scheme 5 the user column is bound to Name_ID, so a sort by it has to use the fixed
    // number too.
    QCOMPARE(child<ui::ResultGrid>(tab, "XDBGrid1")->column(UserCol).field, QStringLiteral("Name_ID"));
    QVERIFY(child<QPushButton>(tab, "Button11")->isEnabled());
    QVERIFY(child<QPushButton>(tab, "Button10")->isEnabled());

    // A scanner's Enter looks the user up and leaves the window open.
    child<ui::RadioGroup>(tab, "RadioGroup3")->button(ReservationStatusTab::ByUser)->click();
    // An operational number is accepted although scheme 5 shows the fixed one.
    QTest::keyClicks(child(tab, "Edit12"), QStringLiteral("10101"));
    QTest::keyClick(child(tab, "Edit12"), Qt::Key_Return);
    // In a dialog, Enter can also press the default button. The box has to keep the key for
    // itself.
    QVERIFY(w.isVisible());
    QCOMPARE(child<ui::ResultGrid>(tab, "XDBGrid1")->rowCount(), 1);

    // Leaves a mode chosen and the clean-up button visible, to see which of the two a change of
    // tab resets.
    child<ui::RadioGroup>(tab, "RadioGroup3")->button(ReservationStatusTab::ByBook)->click();
    QTest::mouseDClick(child<ui::ClickLabel>(tab, "Label51"), Qt::LeftButton);
    w.selectTab(TFgyoumu1::TabReservation);
    // Leaving the tab closes its list, so no old rows wait there while reservations change
    // elsewhere.
    QCOMPARE(child<ui::ResultGrid>(tab, "XDBGrid1")->rowCount(), 0);
    w.selectTab(TFgyoumu1::TabReservationStatus);
    // Coming back starts afresh: no mode, no search panel, and the full list read again.
    QCOMPARE(child<ui::RadioGroup>(tab, "RadioGroup3")->itemIndex(), -1);
    QVERIFY(!child<QWidget>(tab, "Panel6")->isVisible());
    QCOMPARE(child<ui::ResultGrid>(tab, "XDBGrid1")->rowCount(), 1);

    // The clean-up button stays for the window's life.
    w.reject();
    // The same window object is shown again, so the button that was revealed earlier is still
    // visible.
    w.show();
    w.selectTab(TFgyoumu1::TabReservationStatus);
    QVERIFY(child<QPushButton>(tab, "Button12")->isVisible());
}

QTEST_MAIN(tst_ReservationStatus)
#include "tst_ReservationStatus.moc"
