// The library's operation groups through the engine the fixture chooses
// (support/Engines.h): finding books, borrowers, storage locations, open
// loans and reservations, and the displayed user number.
#include <QtTest>

#include "core/Borrowers.h"
#include "core/Imports.h"
#include "core/IsbnKey.h"
#include "core/Overdue.h"
#include "engines/RowsFromStore.h"
#include "support/Engines.h"

namespace {

// Library rows shared by the finder tests.
struct Finders {
    // Members are initialised in this order, so core can take t and lib can bind to *core.library.
    // Both exist before the constructor body opens the library and fills in the rows.
    TestDesk t;
    CoreDesk core{t};
    core::Library& lib = *core.library;

    // The rows are built to tell near misses apart. Copies 123 and 124 share a title, but one ISBN
    // has 13 characters and the other is its first 12. Book 123 is still out while 200 came back.
    // The reservation numbers of 123 run against their times: number 2 was made on 2 June, number
    // 1 on 3 June. Reservation 300 has no Book row, and its empty ISBN_ID equals the empty ISBN of
    // book 200.
    Finders() {
        t.openLibrary();
        t.lib().execute(QString::fromUtf8(
            "INSERT INTO Book (BOOK_ID, syomei2, ISBN, HKN_ID) VALUES (123, '坊っちゃん', '9784003101018', 2);"
            "INSERT INTO Book (BOOK_ID, syomei2, ISBN) VALUES (124, '坊っちゃん', '978400310101');"
            "INSERT INTO Book (BOOK_ID, syomei2, ISBN) VALUES (200, '雪国', '');"
            "INSERT INTO Name (NAME_ID, seito_No, NAME) VALUES ('000123', '10102', '山田太郎');"
            "INSERT INTO Name (NAME_ID, seito_No, NAME) VALUES ('010102', '20304', '佐藤花子');"
            "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, kashidashibi, henkyakuyotei) VALUES (123, '000123', '1', '2025-06-01', '2025-06-06');"
            "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, kashidashibi, henkyakuyotei, henkyakubi) VALUES (200, '000123', '', '2025-05-01', '2025-05-06', '2025-05-05');"
            "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, ISBN_ID, yoyakuDTime) VALUES (123, 2, '010102', '978400310101', '2025-06-02 10:00:00');"
            "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, ISBN_ID, yoyakuDTime) VALUES (123, 1, '000123', '978400310101', '2025-06-03 09:00:00');"
            "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, ISBN_ID, yoyakuDTime) VALUES (300, 1, '000123', '', '2025-06-01 09:00:00');"));
    }
};

}  // namespace

// Qt Test runs the private slots and calls a slot once for each row of the _data function that
// bears its name with that suffix. Every test builds its own Finders, so rows changed or deleted
// in one test do not reach the next.
class tst_libraryGroups : public QObject {
    Q_OBJECT
private slots:
    void bookFind_data();
    void bookFind();
    void nameFind_data();
    void nameFind();
    void storageName();
    void openLoan();
    void lastReservationNumber();
    void waiting();
    void oneReminderPerLoanAndDay();
    void copyOnShelf();
    void titleByTheCopysOwnKey_data();
    void titleByTheCopysOwnKey();
    void userByWhatWasScanned_data();
    void userByWhatWasScanned();
    void borrowerOfOpenLoan();
    void userNumber_data();
    void userNumber();
};

void tst_libraryGroups::bookFind_data() {
    QTest::addColumn<QString>("arg");
    QTest::addColumn<bool>("found");
    QTest::newRow("leading zeros") << "0000123" << true;
    QTest::newRow("plain") << "123" << true;
    QTest::newRow("unknown") << "0000999" << false;
    // "0" is a valid number that no book has, so it gives an empty result and not an error.
    QTest::newRow("zero") << "0" << false;
}

void tst_libraryGroups::bookFind() {
    QFETCH(QString, arg);
    QFETCH(bool, found);
    Finders f;
    // The argument is compared as a number: "0000123" and "123" both reach BOOK_ID 123.
    const std::optional<core::Book> book = f.core.circulation.findBook(arg);
    QCOMPARE(book.has_value(), found);
    if (found) {
        QCOMPARE(book->title, QString::fromUtf8("坊っちゃん"));
        QCOMPARE(book->isbn, QStringLiteral("9784003101018"));
        QCOMPARE(book->storageCode, QStringLiteral("2"));
    }
    // Callers pass digits only; anything else is the database's error.
    QVERIFY_THROWS_EXCEPTION(core::LibraryError, f.core.circulation.findBook("12a"));
    // Empty text is an error too, unlike an unknown number, so a caller must rule it out before
    // the lookup.
    QVERIFY_THROWS_EXCEPTION(core::LibraryError, f.core.circulation.findBook(""));
}

// The length of the text chooses the column: 5 characters search seito_No, 6 search NAME_ID, and
// other lengths find nobody. The fixture makes a mix-up visible, since 山田 has seito_No 10102 and
// 佐藤 has NAME_ID 010102, which are equal as numbers.
void tst_libraryGroups::nameFind_data() {
    QTest::addColumn<QString>("num");
    QTest::addColumn<QString>("name");
    QTest::newRow("5 characters: seito_No") << "10102" << QString::fromUtf8("山田太郎");
    QTest::newRow("6 characters: NAME_ID") << "000123" << QString::fromUtf8("山田太郎");
    QTest::newRow("6 characters never match seito_No") << "010102" << QString::fromUtf8("佐藤花子");
    QTest::newRow("5 characters never match NAME_ID") << "00123" << QString();
    QTest::newRow("4 characters") << "0123" << QString();
    QTest::newRow("7 characters") << "0000123" << QString();
    QTest::newRow("empty") << "" << QString();
    // The text is 6 characters long, so it does reach the NAME_ID search. It must be compared as a
    // plain value there and neither end the statement nor raise an error.
    QTest::newRow("quote is a value") << "1'--'" << QString();
}

void tst_libraryGroups::nameFind() {
    QFETCH(QString, num);
    QFETCH(QString, name);
    Finders f;
    const std::optional<core::Borrower> who = core::findBorrower(f.lib.borrowers(), num);
    // An empty name in the data row stands for "nobody found".
    QCOMPARE(who.has_value(), !name.isEmpty());
    if (who) QCOMPARE(who->name, name);
    // The reservation side has its own user lookup, which must accept and reject the same numbers.
    QCOMPARE(f.core.reservations.findUser(num).has_value(), !name.isEmpty());
}

void tst_libraryGroups::storageName() {
    Finders f;
    // Finders inserts no storage locations, so the name for code 2 comes with the library that
    // openLibrary() provides. Code 9 has none.
    QCOMPARE(f.lib.books().storageName(2).value_or(QString()), QString::fromUtf8("書庫１"));
    QVERIFY(!f.lib.books().storageName(9));
    // A book without a storage location has no code: no name is looked up.
    f.core.execute("UPDATE Book SET HKN_ID=NULL WHERE BOOK_ID=123");
    QCOMPARE(f.core.circulation.returnDetails(123, "000123").storage, QString());
    // With the code put back, the next call shows the name again, so the details follow the row as
    // it is now.
    f.core.execute("UPDATE Book SET HKN_ID=2 WHERE BOOK_ID=123");
    QCOMPARE(f.core.circulation.returnDetails(123, "000123").storage, QString::fromUtf8("書庫１"));
}

void tst_libraryGroups::openLoan() {
    Finders f;
    const std::optional<core::Loan> loan = f.lib.loans().openLoan(123);
    // A failed check leaves the test here, which keeps the dereferences below from running on an
    // empty loan.
    QVERIFY(loan);
    QCOMPARE(loan->nameId, QString("000123"));
    QCOMPARE(loan->lent.date(), QDate(2025, 6, 1));
    QCOMPARE(loan->dueText, QStringLiteral("2025-06-06"));
    QVERIFY(!f.lib.loans().openLoan(200));  // returned: no open loan
    // Copy 124 was never lent. Its sister copy 123 is out, but a loan belongs to the copy and not
    // to the title.
    QVERIFY(!f.lib.loans().openLoan(124));
    // This closes the loan as the fixture's returned row is closed: the flag is emptied and the
    // return date filled in.
    f.core.execute("UPDATE kashibo SET kashiFlg='', henkyakubi='2025-06-10' WHERE BOOK_ID=123");
    QVERIFY(!f.lib.loans().openLoan(123));  // read again, nothing is kept
}

void tst_libraryGroups::lastReservationNumber() {
    Finders f;
    // The result is the highest number, not that of the newest reservation: number 2 was made a
    // day before number 1.
    QCOMPARE(f.lib.reservations().lastNumber(123), qint64(2));
    // Only the copy's own reservations count. Copy 124 shares its title with 123, whose
    // reservations would match by ISBN key, and still gets 0, the answer for a copy with none.
    QCOMPARE(f.lib.reservations().lastNumber(124), qint64(0));
}

void tst_libraryGroups::waiting() {
    Finders f;
    core::ReservationBook& r = f.lib.reservations();
    // By the copy, oldest first.
    QCOMPARE(r.waiting(123, ""), (QStringList{"010102", "000123"}));
    // Another copy of the title through the ISBN key.
    QCOMPARE(r.waiting(124, "978400310101"), (QStringList{"010102", "000123"}));
    // An empty key matches no other copy's empty key.
    QCOMPARE(r.waiting(200, ""), QStringList());
    // The copy's own number is enough: 300 has no Book row and its reservation has an empty
    // ISBN_ID, yet the pupil is found.
    QCOMPARE(r.waiting(300, ""), QStringList{"000123"});
    // anyoneWaiting must agree with the lists above: yes for 124 through the key, no for 200
    // although reservation 300 also has an empty key.
    QVERIFY(f.core.circulation.anyoneWaiting(124, "978400310101"));
    QVERIFY(!f.core.circulation.anyoneWaiting(200, ""));
}

// A reminder is identified by loan and day. Recording the same loan again on 10 June adds no row,
// while 12 June adds a second one, so the list can count the days on which reminders went out.
void tst_libraryGroups::oneReminderPerLoanAndDay() {
    Finders f;
    // The loan's AutoID is read back because the fixture inserts the row without giving one.
    const qint64 loan = f.core.scalar("SELECT AutoID FROM kashibo WHERE BOOK_ID=123").toLongLong();
    core::Overdue& o = f.lib.overdue();
    o.recordReminders({loan}, QDate(2025, 6, 10));
    o.recordReminders({loan}, QDate(2025, 6, 10));  // the same slips again that day
    QCOMPARE(f.core.scalar("SELECT COUNT(*) FROM tokusoku").toInt(), 1);
    o.recordReminders({loan}, QDate(2025, 6, 12));
    QCOMPARE(f.core.scalar("SELECT COUNT(*) FROM tokusoku").toInt(), 2);
    const core::OverdueList list = o.list({QDate(2025, 6, 12), 1, std::nullopt});
    // Only the loan of 123, due 6 June, is both open and past its date on 12 June; the one of 200
    // was returned. The check also protects the first() calls below from an empty list.
    QCOMPARE(list.rows.size(), 1);
    QCOMPARE(list.rows.first().reminders, 2);
    QCOMPARE(list.rows.first().lastReminder, QDate(2025, 6, 12));
}

void tst_libraryGroups::copyOnShelf() {
    Finders f;
    // Each copy is unavailable for one reason: 301 and 304 by kashidashiF, 302 by kintaiF, 303 by
    // haikiF. Freeing 304 alone must therefore be enough to give a result.
    f.core.execute(QString::fromUtf8(
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF, kintaiF, haikiF) VALUES "
        "(301, '吾輩は猫である', '9784101010014', 1, 0, 0), (302, '吾輩は猫である', '9784101010014', 0, 1, 0),"
        "(303, '吾輩は猫である', '9784101010014', 0, 0, 1), (304, '吾輩は猫である', '9784101010014', 1, 0, 0);"));
    core::ReservationBook& r = f.lib.reservations();
    // Every copy out, barred or discarded: none on the shelf.
    QVERIFY(!r.copyOnShelfOf(301, 13));
    f.core.execute("UPDATE Book SET kashidashiF=0 WHERE BOOK_ID=304");
    QCOMPARE(r.copyOnShelfOf(301, 13).value_or(0), qint64(304));
    // 12-character keys find the same copies, and one whose 13th
    // character differs.
    QCOMPARE(r.copyOnShelfOf(301, 12).value_or(0), qint64(304));
    f.core.execute(QString::fromUtf8("INSERT INTO Book (BOOK_ID, syomei2, ISBN) VALUES (299, '吾輩は猫である', '9784101010015')"));
    // ISBNs 9784101010014 and 9784101010015 share their first 12 characters, so both 299 and 304
    // qualify and the lowest number wins. With 13 characters 299 is another title, and 304 is the
    // answer again.
    QCOMPARE(r.copyOnShelfOf(301, 12).value_or(0), qint64(299));
    QCOMPARE(r.copyOnShelfOf(301, 13).value_or(0), qint64(304));
    // The copy itself counts; a book without a key has no other copies.
    QCOMPARE(r.copyOnShelfOf(200, 13).value_or(0), qint64(200));
    f.core.execute("UPDATE Book SET kashidashiF=1 WHERE BOOK_ID=200");
    QVERIFY(!r.copyOnShelfOf(200, 13));
}

// The reads of a scanned copy that find its ISBN key themselves: the same
// reservations, copy on the shelf and list as with the key the desk
// computes from the book (isbnKey), for either key length and for ISBNs
// that are not 13 characters, empty, missing, or a book that is gone.
void tst_libraryGroups::titleByTheCopysOwnKey_data() {
    QTest::addColumn<qint64>("book");
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<QStringList>("waiting");  // oldest first
    using L = QStringList;
    // Copy 125 has ISBN 9784003101018. Cut to 12 characters it is 978400310101, the ISBN_ID of the
    // two reservations on 123; at 13 it equals the ISBN_ID of the reservation by 020202.
    QTest::newRow("13 characters, key 12: the 12-character title") << qint64(125) << 12 << L{"010102", "000123"};
    QTest::newRow("13 characters, key 13: the 13-character title") << qint64(125) << 13 << L{"020202"};
    // Two routes are joined: the reservations on number 123 itself, whose 12-character ISBN_ID
    // does not match the 13-character key, and the one by 020202, which does.
    QTest::newRow("the copy itself and its 13-character title") << qint64(123) << 13 << L{"010102", "000123", "020202"};
    QTest::newRow("12 characters: the whole ISBN, key 12") << qint64(124) << 12 << L{"010102", "000123"};
    QTest::newRow("12 characters: the whole ISBN, key 13") << qint64(124) << 13 << L{"010102", "000123"};
    // Copy 126 has no reservation of its own. It shares 4003101014 with copy 128, and an ISBN
    // shorter than the key length is used whole.
    QTest::newRow("10 characters: the whole ISBN") << qint64(126) << 12 << L{"030303"};
    QTest::newRow("no ISBN (NULL)") << qint64(127) << 12 << L{};
    QTest::newRow("empty ISBN matches no empty key") << qint64(200) << 13 << L{};
    QTest::newRow("a book that is gone, reserved by number") << qint64(300) << 12 << L{"000123"};
    QTest::newRow("a number nobody has") << qint64(999) << 12 << L{};
}

void tst_libraryGroups::titleByTheCopysOwnKey() {
    QFETCH(qint64, book);
    QFETCH(int, keyLength);
    QFETCH(QStringList, waiting);
    Finders f;
    f.core.execute(QString::fromUtf8(
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF) VALUES (125, '坊っちゃん', '9784003101018', 1);"
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN) VALUES (126, 'こころ', '4003101014');"
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN) VALUES (127, '草枕', NULL);"
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN) VALUES (128, 'こころ', '4003101014');"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, ISBN_ID, yoyakuDTime) VALUES (129, 1, '020202', '9784003101018', '2025-06-04 09:00:00');"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, ISBN_ID, yoyakuDTime) VALUES (128, 1, '030303', '4003101014', '2025-06-05 09:00:00');"));
    // The calls below that take no key length, byBook and checkBook, have to work with the same
    // length as those given it directly, so the setting is changed before any of them runs.
    f.t.desk->settings.isbnKeyLength = keyLength;
    core::ReservationBook& r = f.lib.reservations();
    const std::optional<core::Book> b = f.lib.books().find(book);
    // Numbers 300 and 999 have no Book row, so their key is empty and only reservations on the
    // number itself can match.
    const QString key = b ? isbnKey(b->isbn, keyLength) : QString();

    QCOMPARE(r.waitingFor(book, keyLength), waiting);
    QCOMPARE(r.waitingFor(book, keyLength), r.waiting(book, key));
    // A key that the caller already has may be passed along, and the answer must not change.
    QCOMPARE(r.waitingFor(book, keyLength, key), waiting);
    // The copy on the shelf, worked out here from every row of the
    // catalogue: the lowest number of the copy itself or of a copy with
    // the same non-empty key, neither lent, barred nor discarded.
    std::optional<qint64> onShelf;
    // The rows come in order of BOOK_ID, so the first free match is the lowest number and the loop
    // can stop there.
    for (const store::Row& row : f.core.query(QStringLiteral(
             "SELECT BOOK_ID, ISBN, kashidashiF, kintaiF, haikiF FROM Book ORDER BY BOOK_ID"))) {
        const qint64 id = row.integer(QStringLiteral("BOOK_ID"));
        // The copy itself counts even without a key. The test for an empty key keeps books without
        // an ISBN from passing as copies of each other.
        const bool sameTitle = id == book || (!key.isEmpty() && isbnKey(row.text(QStringLiteral("ISBN")), keyLength) == key);
        const bool free = row.integer(QStringLiteral("kashidashiF")) == 0 && row.integer(QStringLiteral("kintaiF")) == 0 &&
                          row.integer(QStringLiteral("haikiF")) == 0;
        if (sameTitle && free) {
            onShelf = id;
            break;
        }
    }
    QCOMPARE(r.copyOnShelfOf(book, keyLength), onShelf);

    // Both queries ask for the same book: one carries the key computed above, the other an empty
    // key and the length with which the list must find it.
    core::ReservationQuery given{core::ReservationQuery::ByBook, 0, {}, book, key};
    core::ReservationQuery own = given;
    own.isbnKey.clear();
    own.ownKeyLength = keyLength;
    // Each row becomes text such as "010102/2", so comparing two lists checks the borrowers, the
    // reservation numbers and the order together.
    auto names = [&](const core::ReservationQuery& q) {
        QStringList out;
        const core::Rows rows = r.list(q);
        for (int i = 0; i < rows.size(); ++i) out << rows.at(i).text(QStringLiteral("name_ID")) + QLatin1Char('/') + rows.at(i).text(QStringLiteral("yoyaku_No"));
        return out;
    };
    QCOMPARE(names(own).size(), waiting.size());
    QCOMPARE(names(own), names(given));
    // The lists of the tabs use the book's own key.
    QCOMPARE(names(f.core.reservations.byBook(book).query), names(given));
    // The lending check of the copy asks the same.
    core::BookCheckInput in;
    in.hasUser = true;
    // No loan or reservation in these rows belongs to 999999, so every reservation found is
    // somebody else's.
    in.nameId = QStringLiteral("999999");
    in.loanLimit = 5;
    in.book = b;
    // The check needs a book that exists and is not out, so rows such as 300, 999 and the lent
    // copy 125 skip it.
    if (b && !b->onLoan) {
        f.core.circulation.createWorkList();
        const core::BookCheck check = f.core.circulation.checkBook(in);
        QCOMPARE(check.verdict, waiting.isEmpty() ? core::Verdict::MayPick : core::Verdict::NeedsNotice);
    }
}

// The reads of a user scan by an operational number find the user
// themselves: they answer as the same reads by his NAME_ID.
void tst_libraryGroups::userByWhatWasScanned_data() {
    QTest::addColumn<QString>("seitoNo");
    QTest::addColumn<QString>("nameId");  // empty: nobody has the number
    QTest::addColumn<bool>("left");
    QTest::addColumn<int>("loans");
    QTest::addColumn<int>("overdue");
    // On 10 June the loan of 123, due 6 June, is overdue and the added one of 124, due 20 June, is
    // not.
    QTest::newRow("two loans, one overdue") << "10102" << "000123" << false << 2 << 1;
    QTest::newRow("a pupil who left") << "20304" << "010102" << true << 1 << 0;
    QTest::newRow("a number nobody has") << "55555" << "" << false << 0 << 0;
}

void tst_libraryGroups::userByWhatWasScanned() {
    QFETCH(QString, seitoNo);
    QFETCH(QString, nameId);
    QFETCH(bool, left);
    QFETCH(int, loans);
    QFETCH(int, overdue);
    Finders f;
    f.core.execute(QString::fromUtf8(
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, kashidashibi, henkyakuyotei) VALUES (124, '000123', '1', '2025-06-01', '2025-06-20');"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, kashidashibi, henkyakuyotei) VALUES (200, '010102', '1', '2025-06-01', '2025-06-20');"
        "INSERT INTO Meibo (NAME_ID, taisyoF, taisyobi) VALUES ('010102', 1, '2025-03-31');"));
    // This day lies between the two due dates, 6 and 20 June, which is what makes the overdue
    // counts differ from the loan counts.
    const QDate today(2025, 6, 10);
    const qint64 number = seitoNo.toLongLong();
    QCOMPARE(f.lib.imports().hasLeftBySeitoNumber(number), left);
    QCOMPARE(f.lib.loans().outstandingBySeitoNumber(number).size(), loans);
    QCOMPARE(f.lib.overdue().overdueCountBySeitoNumber(number, today), overdue);
    // Without this guard the row for 55555 would dereference an empty borrower.
    if (!nameId.isEmpty()) {
        QCOMPARE(f.lib.borrowers().bySeitoNumber(number)->nameId, nameId);
        QCOMPARE(f.lib.imports().hasLeftBySeitoNumber(number), f.lib.imports().hasLeft(nameId));
        const core::Rows byNumber = f.lib.loans().outstandingBySeitoNumber(number);
        const core::Rows byName = f.lib.loans().outstanding(nameId);
        QCOMPARE(byNumber.size(), byName.size());
        // Rows are compared position by position on their first column, so both reads must return
        // the same loans in the same order.
        for (int i = 0; i < byName.size(); ++i) QCOMPARE(byNumber.at(i).integer(0), byName.at(i).integer(0));
        QCOMPARE(f.lib.overdue().overdueCountBySeitoNumber(number, today), f.lib.overdue().overdueCount(nameId, today));
    }
    // What the lending tab gets for the scan, by either number.
    f.t.desk->clock.set(today);
    for (const QString& scanned : {seitoNo, nameId}) {
        if (nameId.isEmpty()) break;
        const core::BorrowerLookup user = f.core.circulation.findBorrower(scanned);
        QCOMPARE(user.result, left ? core::BorrowerLookup::Left : core::BorrowerLookup::Found);
        QCOMPARE(user.borrower.nameId, nameId);
        // A pupil who left is answered without loans or overdue count, even though 010102 still
        // has book 200 out, as outstandingBySeitoNumber showed above.
        QCOMPARE(user.loans.size(), left ? 0 : loans);
        QCOMPARE(user.overdue, left ? 0 : overdue);
    }
    if (nameId.isEmpty()) QCOMPARE(f.core.circulation.findBorrower(seitoNo).result, core::BorrowerLookup::NoSuchUser);
}

// The loan check's borrower, found by the book's number.
void tst_libraryGroups::borrowerOfOpenLoan() {
    Finders f;
    QCOMPARE(f.lib.borrowers().ofOpenLoan(123).value_or(core::Borrower()).name, QString::fromUtf8("山田太郎"));
    QVERIFY(!f.lib.borrowers().ofOpenLoan(200));  // returned
    QVERIFY(!f.lib.borrowers().ofOpenLoan(124));  // never lent
    QVERIFY(!f.lib.borrowers().ofOpenLoan(999));  // no such book
    const core::LoanCheck out = f.core.circulation.checkLoan(123);
    QCOMPARE(out.result, core::LoanCheck::OnLoan);
    QCOMPARE(out.name, QString::fromUtf8("山田太郎"));
    QCOMPARE(out.title, QString::fromUtf8("坊っちゃん"));
    QCOMPARE(f.core.circulation.checkLoan(200).result, core::LoanCheck::NotOnLoan);
    // An unknown book is told apart from one that is merely not lent, like 200 above.
    QCOMPARE(f.core.circulation.checkLoan(999).result, core::LoanCheck::NotRegistered);
    // A borrower gone from the register: the loan is still shown.
    f.core.execute("DELETE FROM Name WHERE NAME_ID='000123'");
    // ofOpenLoan is empty both when there is no open loan and when the borrower's row is gone.
    // checkLoan must not take the second case for the first: it still answers OnLoan, with an
    // empty name.
    QVERIFY(!f.lib.borrowers().ofOpenLoan(123));
    QCOMPARE(f.core.circulation.checkLoan(123).result, core::LoanCheck::OnLoan);
    QCOMPARE(f.core.circulation.checkLoan(123).name, QString());
}

void tst_libraryGroups::userNumber_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("shown");
    QTest::newRow("4: operational number") << 4 << "10102";
    QTest::newRow("5: fixed number") << 5 << "000123";
    QTest::newRow("0: nothing") << 0 << "";
    QTest::newRow("6: nothing") << 6 << "";
}

// The number is reached in three ways that must agree: through the return details, which follow
// the desk's setting, from a row of the name table, and from the two numbers passed directly.
void tst_libraryGroups::userNumber() {
    QFETCH(int, scheme);
    QFETCH(QString, shown);
    Finders f;
    f.t.desk->settings.userScheme = scheme;
    QCOMPARE(f.core.circulation.returnDetails(123, "000123").userNumber, shown);
    // toCore turns the engine's rows into the core::Rows that userNumber accepts.
    const core::Rows rows = engines::toCore(f.core.query("SELECT * FROM name WHERE NAME_ID='000123'"));
    QCOMPARE(core::userNumber(scheme, rows.first()), shown);
    QCOMPARE(core::userNumber(scheme, "10102", "000123"), shown);
}

// The include below brings in the meta-object code that moc generates for the Q_OBJECT class,
// which is needed here because the class is defined in a source file and not in a header.
QTEST_MAIN(tst_libraryGroups)
#include "tst_libraryGroups.moc"
