// The library's operation groups through the engine the fixture chooses
// (support/Engines.h): finding books, borrowers, storage locations, open
// loans and reservations, and the displayed user number.
#include <QtTest>

#include "core/Borrowers.h"
#include "core/Overdue.h"
#include "engines/RowsFromStore.h"
#include "support/Engines.h"

namespace {

// Library rows shared by the finder tests.
struct Finders {
    TestDesk t;
    CoreDesk core{t};
    core::Library& lib = *core.library;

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
    void userNumber_data();
    void userNumber();
};

void tst_libraryGroups::bookFind_data() {
    QTest::addColumn<QString>("arg");
    QTest::addColumn<bool>("found");
    QTest::newRow("leading zeros") << "0000123" << true;
    QTest::newRow("plain") << "123" << true;
    QTest::newRow("unknown") << "0000999" << false;
    QTest::newRow("zero") << "0" << false;
}

void tst_libraryGroups::bookFind() {
    QFETCH(QString, arg);
    QFETCH(bool, found);
    Finders f;
    const std::optional<core::Book> book = f.core.circulation.findBook(arg);
    QCOMPARE(book.has_value(), found);
    if (found) {
        QCOMPARE(book->title, QString::fromUtf8("坊っちゃん"));
        QCOMPARE(book->isbn, QStringLiteral("9784003101018"));
        QCOMPARE(book->storageCode, QStringLiteral("2"));
    }
    // Callers pass digits only; anything else is the database's error.
    QVERIFY_THROWS_EXCEPTION(core::LibraryError, f.core.circulation.findBook("12a"));
    QVERIFY_THROWS_EXCEPTION(core::LibraryError, f.core.circulation.findBook(""));
}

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
    QTest::newRow("quote is a value") << "1'--'" << QString();
}

void tst_libraryGroups::nameFind() {
    QFETCH(QString, num);
    QFETCH(QString, name);
    Finders f;
    const std::optional<core::Borrower> who = core::findBorrower(f.lib.borrowers(), num);
    QCOMPARE(who.has_value(), !name.isEmpty());
    if (who) QCOMPARE(who->name, name);
    QCOMPARE(f.core.reservations.findUser(num).has_value(), !name.isEmpty());
}

void tst_libraryGroups::storageName() {
    Finders f;
    QCOMPARE(f.lib.books().storageName(2).value_or(QString()), QString::fromUtf8("書庫１"));
    QVERIFY(!f.lib.books().storageName(9));
    // A book without a storage location has no code: no name is looked up.
    f.core.execute("UPDATE Book SET HKN_ID=NULL WHERE BOOK_ID=123");
    QCOMPARE(f.core.circulation.returnDetails(123, "000123").storage, QString());
    f.core.execute("UPDATE Book SET HKN_ID=2 WHERE BOOK_ID=123");
    QCOMPARE(f.core.circulation.returnDetails(123, "000123").storage, QString::fromUtf8("書庫１"));
}

void tst_libraryGroups::openLoan() {
    Finders f;
    const std::optional<core::Loan> loan = f.lib.loans().openLoan(123);
    QVERIFY(loan);
    QCOMPARE(loan->nameId, QString("000123"));
    QCOMPARE(loan->lent.date(), QDate(2025, 6, 1));
    QCOMPARE(loan->dueText, QStringLiteral("2025-06-06"));
    QVERIFY(!f.lib.loans().openLoan(200));  // returned: no open loan
    QVERIFY(!f.lib.loans().openLoan(124));
    f.core.execute("UPDATE kashibo SET kashiFlg='', henkyakubi='2025-06-10' WHERE BOOK_ID=123");
    QVERIFY(!f.lib.loans().openLoan(123));  // read again, nothing is kept
}

void tst_libraryGroups::lastReservationNumber() {
    Finders f;
    QCOMPARE(f.lib.reservations().lastNumber(123), qint64(2));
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
    QCOMPARE(r.waiting(300, ""), QStringList{"000123"});
    QVERIFY(f.core.circulation.anyoneWaiting(124, "978400310101"));
    QVERIFY(!f.core.circulation.anyoneWaiting(200, ""));
}

void tst_libraryGroups::oneReminderPerLoanAndDay() {
    Finders f;
    const qint64 loan = f.core.scalar("SELECT AutoID FROM kashibo WHERE BOOK_ID=123").toLongLong();
    core::Overdue& o = f.lib.overdue();
    o.recordReminders({loan}, QDate(2025, 6, 10));
    o.recordReminders({loan}, QDate(2025, 6, 10));  // the same slips again that day
    QCOMPARE(f.core.scalar("SELECT COUNT(*) FROM tokusoku").toInt(), 1);
    o.recordReminders({loan}, QDate(2025, 6, 12));
    QCOMPARE(f.core.scalar("SELECT COUNT(*) FROM tokusoku").toInt(), 2);
    const core::OverdueList list = o.list({QDate(2025, 6, 12), 1, std::nullopt});
    QCOMPARE(list.rows.size(), 1);
    QCOMPARE(list.rows.first().reminders, 2);
    QCOMPARE(list.rows.first().lastReminder, QDate(2025, 6, 12));
}

void tst_libraryGroups::copyOnShelf() {
    Finders f;
    f.core.execute(QString::fromUtf8(
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF, kintaiF, haikiF) VALUES "
        "(301, '吾輩は猫である', '9784101010014', 1, 0, 0), (302, '吾輩は猫である', '9784101010014', 0, 1, 0),"
        "(303, '吾輩は猫である', '9784101010014', 0, 0, 1), (304, '吾輩は猫である', '9784101010014', 1, 0, 0);"));
    core::ReservationBook& r = f.lib.reservations();
    const QString key = QStringLiteral("9784101010014");
    // Every copy out, barred or discarded: none on the shelf.
    QVERIFY(!r.copyOnShelf(301, key, 13));
    f.core.execute("UPDATE Book SET kashidashiF=0 WHERE BOOK_ID=304");
    QCOMPARE(r.copyOnShelf(301, key, 13).value_or(0), qint64(304));
    // 12-character keys find the same copies.
    QCOMPARE(r.copyOnShelf(301, key.left(12), 12).value_or(0), qint64(304));
    // The copy itself counts; a book without a key has no other copies.
    QCOMPARE(r.copyOnShelf(200, QString(), 13).value_or(0), qint64(200));
    f.core.execute("UPDATE Book SET kashidashiF=1 WHERE BOOK_ID=200");
    QVERIFY(!r.copyOnShelf(200, QString(), 13));
}

void tst_libraryGroups::userNumber_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("shown");
    QTest::newRow("4: operational number") << 4 << "10102";
    QTest::newRow("5: fixed number") << 5 << "000123";
    QTest::newRow("0: nothing") << 0 << "";
    QTest::newRow("6: nothing") << 6 << "";
}

void tst_libraryGroups::userNumber() {
    QFETCH(int, scheme);
    QFETCH(QString, shown);
    Finders f;
    f.t.desk->settings.userScheme = scheme;
    QCOMPARE(f.core.circulation.returnDetails(123, "000123").userNumber, shown);
    const core::Rows rows = engines::toCore(f.core.query("SELECT * FROM name WHERE NAME_ID='000123'"));
    QCOMPARE(core::userNumber(scheme, rows.first()), shown);
    QCOMPARE(core::userNumber(scheme, "10102", "000123"), shown);
}

QTEST_MAIN(tst_libraryGroups)
#include "tst_libraryGroups.moc"
