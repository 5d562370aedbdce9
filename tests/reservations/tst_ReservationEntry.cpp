// Reservation entry on the tab "予約": the number rules, confirming a book,
// reserving it for users in a row, the waiting list across copies of a
// title, memo edits and two desks racing for the same number.
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include "ReservationFixture.h"
#include "core/WorkValues.h"
#include "core/EntryRules.h"
#include "core/ReservationList.h"
#include "reservations/ReservationTab.h"
#include "ui/ResultGrid.h"

namespace {

// Holds one desk with the tab under test. The order of the members matters: the tab is built from
// the library's desk, the work values and the sort, so it comes last and is destroyed first. Tests
// change work.embargoDays after construction and expect the tab to follow, so the tab has to go on
// reading this very object.
struct Entry {
    ReservationLibrary library;
    WorkValues work;
    core::ListSort sort;
    ReservationTab tab;

    // Scheme and key length go into the library before the tab exists; applyScheme then sets the
    // tab to the same scheme. The defaults, scheme 4 and 13-character keys, are what a test gets
    // when neither is its subject.
    explicit Entry(int scheme = 4, int keyLength = 13) : library(scheme, keyLength), tab(library.desk(), work, sort) {
        tab.applyScheme(scheme);
        tab.resize(700, 400);
        tab.show();
    }

    // The boxes are found by object name, so those names are part of what the tests rely on.
    // findChild returns null for a name that is gone, and the helpers below use the pointer
    // without asking.
    QLineEdit* box(const char* name) { return tab.findChild<QLineEdit*>(QLatin1String(name)); }
    ui::ResultGrid* grid() { return tab.findChild<ui::ResultGrid*>(QStringLiteral("DBGrid5")); }
    ScriptedModal& script() { return library.t.script; }

    // Types as a person at the desk would: focus, empty the box, key by key, Return. An empty text
    // sends Return alone, which is how "nothing typed" is tried. keyClicks takes Latin text, so
    // Japanese input needs the input method event used in memoEditStored.
    void enter(const char* name, const QString& text) {
        QLineEdit* e = box(name);
        e->setFocus();
        // A confirmed book leaves its seven digits in Edit11; without clearing, the next number
        // would be typed onto the end of them.
        e->clear();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    void confirm(const QString& bookText) { enter("Edit11", bookText); }
    // Works on the book confirmed before it. With no book confirmed, Return in Edit8 changes
    // nothing, as userEntryProblems shows.
    void reserveFor(const QString& userText) { enter("Edit8", userText); }

    // The grid's rows as "time|user number|name|memo".
    QStringList listed() {
        // An empty memo leaves a bar at the end, as in "2025-06-01 09:00:00|10101|青木|". A grid
        // without rows gives an empty list whether or not it is open, so tests that care check
        // isOpen as well.
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid()->columnCount(); ++c) cells << grid()->displayText(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Sets the desk's clock, from which a new reservation takes its time. Tests that don't call
    // this reserve at 2025-06-10 12:00:00, the time their expected rows carry. The text must fit
    // the format exactly, or the clock gets an invalid time.
    void at(const QString& when) { library.desk().clock.set(QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss"))); }
};

}  // namespace

// QtTest runs the private slots in this order and feeds each test from the slot of the same name
// ending in _data, where there is one. Tests that need a library build their own, so no row or
// message carries over from one to the next.
class tst_ReservationEntry : public QObject {
    Q_OBJECT
private slots:
    void bookNumberRule_data();
    void bookNumberRule();
    void userNumberRule_data();
    void userNumberRule();

    void confirmShowsBookAndList_data();
    void confirmShowsBookAndList();
    void confirmRefusals_data();
    void confirmRefusals();
    void embargo_data();
    void embargo();

    void reservesForUsersInARow();
    void waitingListAcrossCopiesOfATitle_data();
    void waitingListAcrossCopiesOfATitle();
    void bookWithoutIsbnFlagsOnlyItself();
    void numbering_data();
    void numbering();
    void userEntryProblems();
    void bookGoneBeforeReserving();
    void competingDeskTakesTheNumber();

    void memoEditStored();
    void schemeDecidesUserNumberAndName();
    void enterStaysInsideTheTab();
    void copyOnTheShelfAsksFirst_data();
    void copyOnTheShelfAsksFirst();
};

// The rule drops what is not an ASCII digit and then goes by how many digits are left: 13 give the
// last nine, 12 a special form, 11 and 10 the last seven, and nine or fewer are read as they
// stand.
void tst_ReservationEntry::bookNumberRule_data() {
    QTest::addColumn<QString>("typed");
    // The rows wrap their numbers in qint64 because QtTest checks at run time that a value has
    // exactly its column's type; a plain int would stop the test.
    QTest::addColumn<qint64>("number");
    QTest::newRow("seven digits") << "0000123" << qint64(123);
    QTest::newRow("short") << "123" << qint64(123);
    // The letters go before the digits are counted, so ten characters are treated as the seven
    // digits 0000123.
    QTest::newRow("letters dropped") << "ABC0000123" << qint64(123);
    QTest::newRow("13 digits: last 9") << "9784123456789" << qint64(123456789);
    // In 978412345678 the digits 6 to 11 are 234567; with a 1 put in front they make 1234567. The
    // last digit is not used.
    QTest::newRow("12 digits: 1 + digits 6-11") << "978412345678" << qint64(1234567);
    QTest::newRow("11 digits: last 7") << "12345678901" << qint64(5678901);
    // The leading zero counts as a digit here: ten digits are cut to 3456789, while the nine of
    // the next row stay whole.
    QTest::newRow("10 digits: last 7") << "0123456789" << qint64(3456789);
    QTest::newRow("9 digits unchanged") << "123456789" << qint64(123456789);
    // QChar::isDigit accepts full-width digits too, so a rule built on it alone would read 123
    // here instead of 0.
    QTest::newRow("full-width digits are not digits") << QStringLiteral("０１２３") << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
}

// Calls the rule directly, without a tab or a library, so a failure here points to the rule and
// not to the entry box.
void tst_ReservationEntry::bookNumberRule() {
    QFETCH(QString, typed);
    QFETCH(qint64, number);
    QCOMPARE(entry::bookNumberOf(typed), number);
}

// User numbers remain text, because the length tells the two kinds apart: five digits for the
// operational number, six for the fixed one. Leading zeros therefore have to survive.
void tst_ReservationEntry::userNumberRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("number");
    QTest::newRow("operational number") << "10102" << "10102";
    QTest::newRow("fixed number") << "000345" << "000345";
    // The last six of 2000000003452 are 003452. As a number it would shrink to 3452, four digits,
    // which is neither kind.
    QTest::newRow("13-digit card: last 6") << "2000000003452" << "003452";
    QTest::newRow("other characters dropped") << "A-10102" << "10102";
}

void tst_ReservationEntry::userNumberRule() {
    QFETCH(QString, typed);
    QFETCH(QString, number);
    QCOMPARE(entry::userNumberOf(typed), number);
}

// Three ways of typing book 123. They must end in the same state, with the box rewritten to the
// seven-digit form.
void tst_ReservationEntry::confirmShowsBookAndList_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("0000123") << "0000123";
    QTest::newRow("123") << "123";
    QTest::newRow("ABC0000123") << "ABC0000123";
}

// Follows a successful confirm through its visible results: the number in full form, the title,
// the focus moved on to the user box and the waiting list loaded. The time of the one reservation
// is older than the clock, so it can't be mistaken for a new one.
void tst_ReservationEntry::confirmShowsBookAndList() {
    QFETCH(QString, typed);
    Entry e;
    e.library.book(123, QStringLiteral("坊っちゃん"));
    e.library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
    // The last argument is the ISBN key. It is empty because the book has no ISBN, so the list
    // must find the row by the book's own number.
    e.library.reservation(123, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 09:00:00"), QString());

    e.confirm(typed);
    QVERIFY(e.script().messages.isEmpty());
    QCOMPARE(e.box("Edit11")->text(), QStringLiteral("0000123"));
    QCOMPARE(e.box("Edit15")->text(), QStringLiteral("坊っちゃん"));
    // The focus has to move on by itself, since a card scanner types into whatever box has it.
    // focusWidget gives the tab's own focus child, even when the window system has not made the
    // window active.
    QCOMPARE(e.tab.focusWidget(), e.box("Edit8"));
    QVERIFY(e.grid()->isOpen());
    // Under scheme 4 the list shows the operational number 10101, not the fixed 000001 that the
    // reservation was stored with.
    QCOMPARE(e.listed(), QStringList{QStringLiteral("2025-06-01 09:00:00|10101|青木|")});
    QCOMPARE(e.grid()->footerText(), QStringLiteral("1"));

    // Enter in the title box confirms the number again.
    e.grid()->clear();
    // The grid was emptied just before, so the one row found afterwards proves that the list was
    // read again and not merely left standing.
    QTest::keyClick(e.box("Edit15"), Qt::Key_Return);
    QCOMPARE(e.box("Edit11")->text(), QStringLiteral("0000123"));
    QCOMPARE(e.grid()->rowCount(), 1);
}

// The refusals fall into two groups: an unknown number empties the title box, while a book that
// exists but can't be lent leaves the title of the book before it. The number box is emptied in
// both.
void tst_ReservationEntry::confirmRefusals_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("titleLeft");
    QTest::newRow("unknown") << "0000999" << QStringLiteral("該当図書がありません。") << QString();
    QTest::newRow("nothing typed") << "" << QStringLiteral("該当図書がありません。") << QString();
    QTest::newRow("barred") << "0000201" << QStringLiteral("この図書は貸出が禁止または廃棄されている図書です。")
                            << QStringLiteral("前の本");
    QTest::newRow("discarded") << "0000202" << QStringLiteral("この図書は貸出が禁止または廃棄されている図書です。")
                               << QStringLiteral("前の本");
    QTest::newRow("new book") << "0000203" << QStringLiteral("この図書はまだ貸出が出来ません。") << QStringLiteral("前の本");
}

// Confirms a good book first and a refused one after it, so that state left from the good book
// would show.
void tst_ReservationEntry::confirmRefusals() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, titleLeft);
    Entry e;
    // The clock stands at 2025-06-10 and book 203 was registered on the 9th, one day ago, so seven
    // days of embargo still hold it back.
    e.work.embargoDays = 7;
    e.library.book(100, QStringLiteral("前の本"));
    // Books 201 and 202 were registered in 2024, long past the embargo, so what refuses them is
    // the barred or discarded flag and not their date.
    e.library.book(201, QStringLiteral("禁帯"), QString(), QStringLiteral("2024-04-01"), true, false);
    e.library.book(202, QStringLiteral("廃棄"), QString(), QStringLiteral("2024-04-01"), false, true);
    e.library.book(203, QStringLiteral("新刊"), QString(), QStringLiteral("2025-06-09"));
    e.library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
    // Each refused number has a reservation waiting, even 999, which has no book. The empty grid
    // below therefore means the list was not loaded, not that there was nothing to load.
    for (qint64 b : {201, 202, 203, 999})
        e.library.reservation(b, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 09:00:00"), QString());

    // Opens the grid and sets book 100 as the confirmed one; the second confirm has to undo both.
    e.confirm(QStringLiteral("100"));
    e.confirm(typed);
    QCOMPARE(e.script().texts(), QStringList{message});
    QCOMPARE(e.box("Edit11")->text(), QString());
    QCOMPARE(e.box("Edit15")->text(), titleLeft);
    QVERIFY(!e.grid()->isOpen());
    QCOMPARE(e.grid()->rowCount(), 0);

    // Nothing is confirmed, so a card scanned now reserves nothing.
    e.reserveFor(QStringLiteral("10101"));
    // Counts for book 100 because that is the one a leftover confirmation would reserve.
    QCOMPARE(e.library.lib().scalar(QStringLiteral("SELECT COUNT(*) FROM yoyaku WHERE Book_ID=100")).toInt(), 0);
}

// A book is free once its registration time plus the days is no later than the start of today,
// 2025-06-10 00:00. The time of day counts on the registration's side, and a book without a date
// is free at once.
void tst_ReservationEntry::embargo_data() {
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("registered");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0 days, registered today") << 0 << "2025-06-10" << true;
    // 09:30 is already past at the desk's noon, yet the book is refused: the comparison is with
    // midnight, not with the present time.
    QTest::newRow("0 days, registered later today") << 0 << "2025-06-10 09:30:00" << false;
    QTest::newRow("7 days, 6 days ago") << 7 << "2025-06-04" << false;
    QTest::newRow("7 days, 7 days ago") << 7 << "2025-06-03" << true;
    // 2025-06-03 12:00 plus seven days is noon on the 10th, after the start of that day, so the
    // book waits until the 11th. The row above, registered at midnight, just passes.
    QTest::newRow("7 days, 7 days ago at noon") << 7 << "2025-06-03 12:00:00" << false;
    QTest::newRow("no registration date") << 7 << "" << true;
}

// The box tells the outcome together with the message: seven digits mean confirmed, empty means
// refused.
void tst_ReservationEntry::embargo() {
    QFETCH(int, days);
    QFETCH(QString, registered);
    QFETCH(bool, accepted);
    Entry e;
    e.work.embargoDays = days;
    e.library.book(123, QStringLiteral("新着"), QString(), registered);
    e.confirm(QStringLiteral("123"));
    QCOMPARE(e.box("Edit11")->text(), accepted ? QStringLiteral("0000123") : QString());
    QCOMPARE(e.script().texts(), accepted ? QStringList() : QStringList{QStringLiteral("この図書はまだ貸出が出来ません。")});
}

// One confirm serves several users. The test checks the boxes between two cards, then the stored
// rows column by column, and last the list on the screen.
void tst_ReservationEntry::reservesForUsersInARow() {
    Entry e;
    e.library.book(101, QStringLiteral("銀河鉄道の夜"), QStringLiteral("9784101092058"));
    e.library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木　一郎"));
    e.library.user(QStringLiteral("003452"), QStringLiteral("20304"), QStringLiteral("井上　花子"));

    e.confirm(QStringLiteral("0000101"));
    // Set after the confirm, so the stored time shows when the user was entered and not when the
    // book was.
    e.at(QStringLiteral("2025-06-10 09:15:30"));
    e.reserveFor(QStringLiteral("10101"));
    QCOMPARE(e.script().texts(), QStringList{QStringLiteral("予約が完了しました。")});
    // The user box is emptied for the next card, while the name of the user just served and the
    // book number stay readable.
    QCOMPARE(e.box("Edit8")->text(), QString());
    QCOMPARE(e.box("Edit10")->text(), QStringLiteral("青木　一郎"));
    QCOMPARE(e.box("Edit11")->text(), QStringLiteral("0000101"));
    // The user box keeps the focus: the next card reserves the same book.
    QCOMPARE(e.tab.focusWidget(), e.box("Edit8"));

    // The next user only needs a scan of the card; a 13-digit card code
    // carries the fixed number in its last 6 digits.
    e.at(QStringLiteral("2025-06-11 14:00:00"));
    // 2000000003452 ends in 003452, the fixed number of the second user. The stored row still gets
    // the operational number 20304, looked up from the user's record.
    e.enter("Edit8", QStringLiteral("2000000003452"));
    // The script collects messages until it is cleared, so the second success makes two.
    QCOMPARE(e.script().texts().size(), 2);
    QCOMPARE(e.script().lastText(), QStringLiteral("予約が完了しました。"));

    const store::Rows rows = e.library.lib().query(QStringLiteral(
        "SELECT yoyaku_No, Book_ID, Name_ID, Seito_No, Name, yoyakubi, yoyakuDTime, ISBN_ID, Memo FROM yoyaku "
        "ORDER BY yoyaku_No"));
    // A failed QCOMPARE leaves the test function, so the at(0) and at(1) below can't reach past
    // the end.
    QCOMPARE(rows.size(), 2);
    // Memo is left out of the joined fields: as text a NULL and an empty memo look alike, so it is
    // checked with isNull further down.
    const QStringList fields{QStringLiteral("yoyaku_No"), QStringLiteral("Book_ID"),    QStringLiteral("Name_ID"),
                             QStringLiteral("Seito_No"),  QStringLiteral("Name"),       QStringLiteral("yoyakubi"),
                             QStringLiteral("yoyakuDTime"), QStringLiteral("ISBN_ID")};
    auto values = [&](const store::Row& r) {
        QStringList v;
        for (const QString& f : fields) v << r.text(f);
        return v.join(QLatin1Char('|'));
    };
    // The row keeps both of the user's numbers and the name, the day and the full time separately,
    // and the ISBN as its key.
    QCOMPARE(values(rows.at(0)), QStringLiteral("1|101|000001|10101|青木　一郎|2025-06-10|2025-06-10 09:15:30|9784101092058"));
    QCOMPARE(values(rows.at(1)), QStringLiteral("2|101|003452|20304|井上　花子|2025-06-11|2025-06-11 14:00:00|9784101092058"));
    QVERIFY(rows.at(0).isNull(QStringLiteral("Memo")));
    // Reserving also sets a mark on the book itself, apart from the row in yoyaku.
    QVERIFY(e.library.reserved(101));

    QCOMPARE(e.listed(), (QStringList{QStringLiteral("2025-06-10 09:15:30|10101|青木　一郎|"),
                                      QStringLiteral("2025-06-11 14:00:00|20304|井上　花子|")}));
    QCOMPARE(e.grid()->footerText(), QStringLiteral("2"));
}

// Copies of a title are tied together by the ISBN key stored with each reservation. The rows vary
// the key's length and content; the book numbers play no part in the tie.
void tst_ReservationEntry::waitingListAcrossCopiesOfATitle_data() {
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<QString>("isbn");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("otherCopyFlagged");
    QTest::newRow("13-digit keys") << 13 << "9784003101018" << "9784003101018" << true;
    // With 12-character keys each copy's key is its stored 13-digit ISBN
    // cut to 12: the other copy is flagged by the title's key as well.
    QTest::newRow("12-character keys") << 12 << "9784003101018" << "978400310101" << true;
    // The key has ten characters and is stored whole. The quote would end an SQL string early if
    // the key were pasted into a statement, so this row breaks as soon as one of them does that.
    QTest::newRow("ISBN with a quote") << 13 << "4-00'31010" << "4-00'31010" << true;
}

// Two copies of one title and a book of another: a reservation for copy 101 has to show among
// those of copy 102, mark both copies and leave book 103 alone.
void tst_ReservationEntry::waitingListAcrossCopiesOfATitle() {
    QFETCH(int, keyLength);
    QFETCH(QString, isbn);
    QFETCH(QString, key);
    QFETCH(bool, otherCopyFlagged);
    Entry e(4, keyLength);
    e.library.book(101, QStringLiteral("こころ"), isbn);
    e.library.book(102, QStringLiteral("こころ"), isbn);
    e.library.book(103, QStringLiteral("別の本"), QStringLiteral("9784000000000"));
    e.library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
    e.library.user(QStringLiteral("000002"), QStringLiteral("10102"), QStringLiteral("井上"));
    e.library.user(QStringLiteral("000003"), QStringLiteral("10103"), QStringLiteral("上田"));
    // Older reservations of copy 102, one before and one after ours, and one
    // of another title.
    e.library.reservation(102, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 10:00:00"), key);
    // Lies two days after the desk's clock, so the new reservation of 2025-06-10 12:00 belongs in
    // the middle. A list in order of entry or number would put it elsewhere.
    e.library.reservation(102, 2, QStringLiteral("000003"), QStringLiteral("2025-06-12 10:00:00"), key);
    e.library.reservation(103, 1, QStringLiteral("000003"), QStringLiteral("2025-06-02 10:00:00"),
                          QStringLiteral("9784000000000"));

    e.confirm(QStringLiteral("101"));
    e.reserveFor(QStringLiteral("10102"));
    QCOMPARE(e.script().texts(), QStringList{QStringLiteral("予約が完了しました。")});
    QCOMPARE(e.library.lib().scalar(QStringLiteral("SELECT ISBN_ID FROM yoyaku WHERE Book_ID=101")).toString(), key);
    // Copy 102 already has numbers 1 and 2, but numbering goes by book and not by title, so copy
    // 101 begins at 1.
    QCOMPARE(e.library.lib().scalar(QStringLiteral("SELECT yoyaku_No FROM yoyaku WHERE Book_ID=101")).toInt(), 1);
    QVERIFY(e.library.reserved(101));
    QCOMPARE(e.library.reserved(102), otherCopyFlagged);
    // Book 103 has a reservation from the fixture, which adds the row without marking the book. A
    // mark here could only come from the tab reaching too far.
    QVERIFY(!e.library.reserved(103));
    // Marking must update the books that exist; a write that added a row would make this four.
    QCOMPARE(e.library.lib().scalar(QStringLiteral("SELECT COUNT(*) FROM Book")).toInt(), 3);

    const QStringList waiting{QStringLiteral("2025-06-01 10:00:00|10101|青木|"),
                              QStringLiteral("2025-06-10 12:00:00|10102|井上|"),
                              QStringLiteral("2025-06-12 10:00:00|10103|上田|")};
    QCOMPARE(e.listed(), waiting);
    // The other copy lists the same waiting users.
    e.confirm(QStringLiteral("102"));
    // Confirming 102 finds the reservation made for 101 as well, because the list is read by key
    // and not by book number.
    QCOMPARE(e.listed(), waiting);
}

// An empty key must not tie books together. If it were compared like a real one, every book
// without ISBN would share a single waiting list.
void tst_ReservationEntry::bookWithoutIsbnFlagsOnlyItself() {
    Entry e;
    e.library.book(301, QStringLiteral("ISBNなし"));
    e.library.book(302, QStringLiteral("ISBNなし（別）"));
    e.library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
    e.library.user(QStringLiteral("000002"), QStringLiteral("10102"), QStringLiteral("井上"));
    // A reservation for the other book with the same empty key: a match on the key would bring it
    // into the list of 301.
    e.library.reservation(302, 1, QStringLiteral("000002"), QStringLiteral("2025-06-01 10:00:00"), QString());

    e.confirm(QStringLiteral("301"));
    QCOMPARE(e.grid()->rowCount(), 0);
    e.reserveFor(QStringLiteral("10101"));
    // toString gives an empty text for NULL as well, so this holds whether the missing key is
    // stored as NULL or as "".
    QCOMPARE(e.library.lib().scalar(QStringLiteral("SELECT ISBN_ID FROM yoyaku WHERE Book_ID=301")).toString(), QString());
    QVERIFY(e.library.reserved(301));
    QVERIFY(!e.library.reserved(302));
    QCOMPARE(e.listed(), QStringList{QStringLiteral("2025-06-10 12:00:00|10101|青木|")});
}

// The next number is the book's highest plus one. With 1 and 5 it is 6: the free numbers 2 to 4
// are not filled.
void tst_ReservationEntry::numbering_data() {
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<int>("next");
    QTest::newRow("first") << QList<int>{} << 1;
    QTest::newRow("after 1 and 2") << QList<int>{1, 2} << 3;
    QTest::newRow("highest remaining + 1") << QList<int>{3} << 4;
    QTest::newRow("gap kept") << QList<int>{1, 5} << 6;
}

// Gives book 101 the numbers of the row, and its sister copy a 9 that would lead to 10 if numbers
// were counted by title.
void tst_ReservationEntry::numbering() {
    QFETCH(QList<int>, existing);
    QFETCH(int, next);
    Entry e;
    e.library.book(101, QStringLiteral("本"), QStringLiteral("9784003101018"));
    e.library.book(102, QStringLiteral("本"), QStringLiteral("9784003101018"));
    e.library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
    for (int no : existing)
        e.library.reservation(101, no, QStringLiteral("000001"), QStringLiteral("2025-06-01 10:00:00"),
                              QStringLiteral("9784003101018"));
    // Copies of the same title number their reservations on their own.
    e.library.reservation(102, 9, QStringLiteral("000001"), QStringLiteral("2025-06-01 10:00:00"),
                          QStringLiteral("9784003101018"));

    e.confirm(QStringLiteral("101"));
    e.reserveFor(QStringLiteral("10101"));
    QCOMPARE(e.script().lastText(), QStringLiteral("予約が完了しました。"));
    // The new number is above the existing ones, so the maximum is the number just given.
    QCOMPARE(e.library.lib().scalar(QStringLiteral("SELECT MAX(yoyaku_No) FROM yoyaku WHERE Book_ID=101")).toInt(), next);

    // Once every reservation of the book is gone, numbering starts again at 1.
    e.library.lib().execute(QStringLiteral("DELETE FROM yoyaku WHERE Book_ID=101"));
    // No second confirm is needed: the book is still the confirmed one, and the number is worked
    // out afresh from the rows left in the database.
    e.reserveFor(QStringLiteral("10101"));
    QCOMPARE(e.library.lib().scalar(QStringLiteral("SELECT yoyaku_No FROM yoyaku WHERE Book_ID=101")).toInt(), 1);
}

// Goes through the ways a user entry can come to nothing. They differ in what happens to the typed
// text and in whether a message appears; the number of stored reservations stays the same
// throughout.
void tst_ReservationEntry::userEntryProblems() {
    Entry e;
    e.library.book(101, QStringLiteral("本"));
    e.library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
    e.library.reservation(101, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 10:00:00"), QString());

    // No book confirmed: a card does nothing at all.
    e.reserveFor(QStringLiteral("10101"));
    QVERIFY(e.script().messages.isEmpty());
    // Without a confirmed book the typed number stays in the box. The two failures below, with a
    // book confirmed, empty it.
    QCOMPARE(e.box("Edit8")->text(), QStringLiteral("10101"));
    QVERIFY(!e.grid()->isOpen());
    e.box("Edit8")->clear();

    e.confirm(QStringLiteral("101"));
    // A number of neither 5 nor 6 digits: no message, the list shown again.
    e.reserveFor(QStringLiteral("1234"));
    QVERIFY(e.script().messages.isEmpty());
    QCOMPARE(e.box("Edit8")->text(), QString());
    // The one row is the reservation set up at the start: the list of the confirmed book stays on
    // the screen through a bad entry.
    QCOMPARE(e.grid()->rowCount(), 1);

    // An unknown user.
    e.reserveFor(QStringLiteral("99999"));
    // 99999 has the five digits of an operational number, so it passes the length check and fails
    // only when the user is looked up.
    QCOMPARE(e.script().texts(), QStringList{QStringLiteral("該当する生徒はいません。")});
    QCOMPARE(e.box("Edit8")->text(), QString());
    QCOMPARE(e.grid()->rowCount(), 1);

    QCOMPARE(e.library.lib().scalar(QStringLiteral("SELECT COUNT(*) FROM yoyaku")).toInt(), 1);
    // The fixture's own reservation sets no mark on the book, so this shows that the failed
    // entries set none either.
    QVERIFY(!e.library.reserved(101));
}

// The book is deleted straight from the database after the confirm. Reserving must look the book
// up again and not trust what the tab remembers, or it would store a reservation for a book that
// no longer exists.
void tst_ReservationEntry::bookGoneBeforeReserving() {
    Entry e;
    e.library.book(101, QStringLiteral("本"));
    e.library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
    e.confirm(QStringLiteral("101"));
    e.library.lib().execute(QStringLiteral("DELETE FROM Book WHERE BOOK_ID=101"));
    e.reserveFor(QStringLiteral("10101"));
    QCOMPARE(e.script().texts(), QStringList{QStringLiteral("図書番号を確認してください。")});
    // The book number is what needs correcting, so the focus goes back there and the list is
    // closed.
    QCOMPARE(e.tab.focusWidget(), e.box("Edit11"));
    QVERIFY(!e.grid()->isOpen());
    QCOMPARE(e.library.lib().scalar(QStringLiteral("SELECT COUNT(*) FROM yoyaku")).toInt(), 0);
}

// Plays the race step by step: this desk reads 1 as the next number, the other desk stores a 1,
// then this desk's insert fails. The failure must leave nothing half done and allow a plain
// repeat.
void tst_ReservationEntry::competingDeskTakesTheNumber() {
    Entry e;
    e.library.book(101, QStringLiteral("本"), QStringLiteral("9784003101018"));
    e.library.book(102, QStringLiteral("本"), QStringLiteral("9784003101018"));
    e.library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
    e.library.user(QStringLiteral("000002"), QStringLiteral("10102"), QStringLiteral("井上"));

    // The other desk writes reservation 1 of the book between our reading of
    // the next number and our insert.
    store::Connection otherDesk;
    // A connection of its own to the same library, so the row arrives as another desk's would and
    // not as part of this desk's work.
    otherDesk.setDatabase(e.library.desk().dm.libraryFile());
    // The tab calls this hook after it has read the next number and before it inserts. The lambda
    // holds a reference to otherDesk, which is destroyed before the tab, so the hook must not run
    // once the test is over.
    e.tab.beforeInsert = [&] {
        otherDesk.execute(QStringLiteral("INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, "
                                         "yoyakuDTime, ISBN_ID) VALUES (101, 1, '000002', '10102', '井上', "
                                         "'2025-06-10 11:59:59', '9784003101018')"));
    };
    e.confirm(QStringLiteral("101"));
    e.reserveFor(QStringLiteral("10101"));
    QCOMPARE(e.script().texts(), QStringList{QStringLiteral("正常に予約が出来ませんでした。")});

    // Only the other desk's row exists, and this desk flagged nothing.
    const store::Rows rows = e.library.lib().query(QStringLiteral("SELECT Name_ID FROM yoyaku"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text(QStringLiteral("Name_ID")), QStringLiteral("000002"));
    // The mark belongs to a reservation that was stored. Left behind by a failed insert, it would
    // hold back both copies for a reservation nobody has.
    QVERIFY(!e.library.reserved(101));
    QVERIFY(!e.library.reserved(102));
    // The list is refreshed, and the user's number stays for a repeat.
    QCOMPARE(e.listed(), QStringList{QStringLiteral("2025-06-10 11:59:59|10102|井上|")});
    // 10101 was typed, but the box now holds the fixed number 000001 it was resolved to. That is a
    // valid entry too, so Return alone can repeat it.
    QCOMPARE(e.box("Edit8")->text(), QStringLiteral("000001"));

    // Repeating the entry takes the next number.
    e.tab.beforeInsert = nullptr;
    // Empties the collected messages, so that the check below sees the repeat's message alone.
    e.script().clear();
    QTest::keyClick(e.box("Edit8"), Qt::Key_Return);
    QCOMPARE(e.script().texts(), QStringList{QStringLiteral("予約が完了しました。")});
    // The other desk holds 1, and the number is read again on each try, so this reservation gets
    // 2.
    QCOMPARE(e.library.lib().scalar(QStringLiteral("SELECT yoyaku_No FROM yoyaku WHERE Name_ID='000001'")).toInt(), 2);
    QVERIFY(e.library.reserved(101));
    // Copy 102 is marked along with 101 through the ISBN they share.
    QVERIFY(e.library.reserved(102));
}

// Edits memos in the grid as a person would and reads them back from the database, so it covers
// the way from the editor to the stored row.
void tst_ReservationEntry::memoEditStored() {
    Entry e;
    e.library.book(101, QStringLiteral("本"));
    e.library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
    e.library.user(QStringLiteral("000002"), QStringLiteral("10102"), QStringLiteral("井上"));
    e.library.reservation(101, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 10:00:00"), QString());
    e.library.reservation(101, 2, QStringLiteral("000002"), QStringLiteral("2025-06-02 10:00:00"), QString(),
                          QStringLiteral("前のメモ"));
    e.confirm(QStringLiteral("101"));

    QTableView* view = e.grid()->view();
    // Checks the time column. What a reservation records about when it was made is not open to
    // editing; the memo in column 3 is.
    QVERIFY(!(e.grid()->model()->flags(e.grid()->model()->index(1, 0)) & Qt::ItemIsEditable));
    // Opens the cell's editor, replaces its text and commits with Return. QVERIFY inside a lambda
    // leaves the lambda and not the test: a missing editor is recorded as a failure, but the lines
    // after the call still run.
    auto editMemo = [&](int row, const QString& text) {
        const QModelIndex memo = e.grid()->model()->index(row, 3);
        view->setCurrentIndex(memo);
        view->edit(memo);
        // For a cell being edited, indexWidget gives its open editor, or null if none was opened.
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(memo));
        QVERIFY(editor);
        // Japanese text arrives from the input method as committed text.
        editor->selectAll();
        QInputMethodEvent typed;
        // A committed text replaces the selection. The whole text was selected just before, so the
        // old memo 前のメモ goes and nothing of it is joined to the new one.
        typed.setCommitString(text);
        QCoreApplication::sendEvent(editor, &typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the view commits the editor's data queued
    };
    // The list is in order of time, so row 1 is reservation 2.
    editMemo(1, QStringLiteral("窓口で受け取り"));
    auto memoOf = [&](int no) {
        return e.library.lib()
            .scalar(QStringLiteral("SELECT Memo FROM yoyaku WHERE Book_ID=101 AND yoyaku_No=:n"), {{QStringLiteral("n"), no}})
            .toString();
    };
    QCOMPARE(memoOf(2), QStringLiteral("窓口で受け取り"));
    // The other reservation of the same book keeps its empty memo: the update has to name the
    // reservation's number and not just the book.
    QCOMPARE(memoOf(1), QString());
    QCOMPARE(e.grid()->displayText(1, 3), QStringLiteral("窓口で受け取り"));

    // At most the 40 characters of the column.
    editMemo(0, QString(45, QChar(0x3042)));
    // 45 characters go in and 40 are stored. The character takes three bytes in UTF-8, so a limit
    // counted in bytes would cut far earlier.
    QCOMPARE(memoOf(1), QString(40, QChar(0x3042)));
    // The text is cut without a word: a memo that is too long raises no message.
    QVERIFY(e.script().messages.isEmpty());
}

// Under scheme 4 the list shows the operational number and the name; under scheme 5 it shows the
// fixed number and hides the name.
void tst_ReservationEntry::schemeDecidesUserNumberAndName() {
    for (int scheme : {4, 5}) {
        Entry e(scheme);
        e.library.book(101, QStringLiteral("本"));
        e.library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
        e.library.reservation(101, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 10:00:00"), QString());
        e.confirm(QStringLiteral("101"));
        QCOMPARE(e.grid()->displayText(0, 1), scheme == 4 ? QStringLiteral("10101") : QStringLiteral("000001"));
        // The name column is hidden, not removed, so memo stays column 3 under both schemes.
        QCOMPARE(e.grid()->isColumnVisible(2), scheme == 4);
        QCOMPARE(e.grid()->column(0).caption, QStringLiteral("予約日時"));
        QCOMPARE(e.grid()->column(1).caption, QStringLiteral("利用者番号"));
        QCOMPARE(e.grid()->column(2).caption, QStringLiteral("予約者"));
        QCOMPARE(e.grid()->column(3).caption, QStringLiteral("メモ"));
    }
}

// A QDialog presses its default button on a Return that no child has used up. The tab has to keep
// the key to itself, or the first confirm would close the window.
void tst_ReservationEntry::enterStaysInsideTheTab() {
    // Inside a window with a default button, as on the circulation window.
    ReservationLibrary library;
    library.book(101, QStringLiteral("本"));
    library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
    WorkValues work;
    core::ListSort sort;
    QDialog window;
    // Built without the Entry helper, because the tab needs the dialog as its parent here. The
    // dialog deletes it, and since it is declared after the library, work values and sort, it goes
    // before the things the tab uses.
    auto* tab = new ReservationTab(library.desk(), work, sort, &window);
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(tab);
    layout->addWidget(ok);
    QSignalSpy accepted(&window, &QDialog::accepted);
    window.show();

    auto* edit11 = tab->findChild<QLineEdit*>(QStringLiteral("Edit11"));
    auto* edit8 = tab->findChild<QLineEdit*>(QStringLiteral("Edit8"));
    QTest::keyClicks(edit11, QStringLiteral("101"));
    QTest::keyClick(edit11, Qt::Key_Return);
    QTest::keyClicks(edit8, QStringLiteral("10101"));
    QTest::keyClick(edit8, Qt::Key_Return);
    // The message proves that both Returns did their work in the tab; without it, a count of zero
    // below could also mean the keys never arrived.
    QCOMPARE(library.t.script.texts(), QStringList{QStringLiteral("予約が完了しました。")});
    QCOMPARE(accepted.count(), 0);
    QVERIFY(window.isVisible());
}

// A title with a copy on the shelf: the desk asks before it takes the
// reservation, naming the copy; only a copy that could be lent counts.
// The fixture's books are out unless a row puts one back on the shelf.
void tst_ReservationEntry::copyOnTheShelfAsksFirst_data() {
    // The setup is run after the books are in place and may hold several statements separated by
    // semicolons. An empty question means the confirm goes through without asking.
    QTest::addColumn<QString>("setup");  // SQL after the fixture's books
    QTest::addColumn<qint64>("typed");
    QTest::addColumn<QString>("question");
    const QString lentAll = QStringLiteral("UPDATE Book SET kashidashiF=1");
    // %1 stands for the copy's number in the seven-digit form shown in the entry box.
    const QString ask = QStringLiteral("この本は書架にあります（%1）。予約しますか？");
    QTest::newRow("another copy of the title on the shelf") << QStringLiteral("UPDATE Book SET kashidashiF=0 WHERE BOOK_ID=2") << qint64(1)
                                                            << ask.arg(QStringLiteral("0000002"));
    // Both copies are in; the question names 0000001, the one that was typed.
    QTest::newRow("the copy itself on the shelf") << QStringLiteral("UPDATE Book SET kashidashiF=0 WHERE BOOK_ID IN (1, 2)") << qint64(1)
                                                  << ask.arg(QStringLiteral("0000001"));
    QTest::newRow("every copy out") << lentAll << qint64(1) << QString();
    // Copy 2 is on the shelf but barred from lending. It can't serve the user instead of a
    // reservation, so there is nothing to ask.
    QTest::newRow("the copy on the shelf barred") << lentAll + QStringLiteral(";UPDATE Book SET kashidashiF=0, kintaiF=1 WHERE BOOK_ID=2")
                                                  << qint64(1) << QString();
    QTest::newRow("the copy on the shelf discarded") << lentAll + QStringLiteral(";UPDATE Book SET kashidashiF=0, haikiF=1 WHERE BOOK_ID=2")
                                                     << qint64(1) << QString();
    QTest::newRow("another title on the shelf") << lentAll + QStringLiteral(";UPDATE Book SET kashidashiF=0 WHERE BOOK_ID=3")
                                                << qint64(1) << QString();
    // Books 4 and 5 have the same title text but no ISBN, so 5 on the shelf says nothing about 4.
    // The tie is the ISBN, not the title.
    QTest::newRow("a book without ISBN: only itself") << QStringLiteral("UPDATE Book SET kashidashiF=0 WHERE BOOK_ID=5")
                                                      << qint64(4) << QString();
}

// Runs each row with both answers, in a fresh library each time. Rows without a question must come
// out the same either way.
void tst_ReservationEntry::copyOnTheShelfAsksFirst() {
    QFETCH(QString, setup);
    QFETCH(qint64, typed);
    QFETCH(QString, question);
    for (bool yes : {false, true}) {
        Entry e;
        e.library.book(1, QStringLiteral("吾輩は猫である"), QStringLiteral("9784101010014"));
        e.library.book(2, QStringLiteral("吾輩は猫である"), QStringLiteral("9784101010014"));
        e.library.book(3, QStringLiteral("こころ"), QStringLiteral("9784101010137"));
        e.library.book(4, QStringLiteral("郷土の昔話"), QString());
        e.library.book(5, QStringLiteral("郷土の昔話"), QString());
        e.library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
        e.library.lib().execute(setup);
        // Only the No has to be queued: with nothing queued, the script's reply lets the confirm
        // go on.
        if (!yes) e.script().answers.enqueue(ui::Answer::No);
        e.confirm(QString::number(typed));
        if (question.isEmpty()) {
            QCOMPARE(e.script().texts(), QStringList());
        } else {
            QCOMPARE(e.script().texts(), QStringList{question});
            QCOMPARE(e.script().messages.first().buttons, ui::Buttons::YesNo);
        }
        const bool goesOn = yes || question.isEmpty();
        // いいえ: no book stands confirmed; はい: the reservation as usual.
        QCOMPARE(e.box("Edit11")->text(), goesOn ? QStringLiteral("%1").arg(typed, 7, 10, QLatin1Char('0')) : QString());
        // After No the focus stays on the book number, ready for another book; otherwise it moves
        // on to the user as in a plain confirm.
        QCOMPARE(e.tab.focusWidget(), goesOn ? e.box("Edit8") : e.box("Edit11"));
        if (!goesOn) continue;
        e.script().clear();
        e.reserveFor(QStringLiteral("10101"));
        // The completion message stands alone: the question belongs to the confirm and is not put
        // again for the user.
        QCOMPARE(e.script().texts(), QStringList{QStringLiteral("予約が完了しました。")});
        QCOMPARE(e.library.lib().scalar(QStringLiteral("SELECT COUNT(*) FROM yoyaku")).toInt(), 1);
    }
}

// Creates the QApplication that the widgets need. The moc file follows because the test class,
// with its Q_OBJECT, is defined in this source and not in a header.
QTEST_MAIN(tst_ReservationEntry)
#include "tst_ReservationEntry.moc"
