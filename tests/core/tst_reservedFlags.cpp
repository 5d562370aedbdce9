// Book.yoyakuF after the writes that touch reservations: every copy of a
// title is flagged exactly while a reservation names the copy or the
// title's ISBN key, and a reservation is written or deleted together with
// the flags it leaves, or not at all. Found by the stress tool: desks
// lending one copy while another copy's reservation remained, and desks
// stopped between a reservation row and its flags.
#include <QtTest>

#include "support/Engines.h"

namespace {

// Copies 11, 12 and 13 of one title, 21 of another; users A and B.
struct Library {
    TestDesk t;
    CoreDesk core{t};
    core::Circulation& circ = core.circulation;
    core::Reservations& res = core.reservations;

    Library() {
        t.openLibrary(4);
        t.desk->settings.isbnKeyLength = 13;
        t.lib().execute(QStringLiteral(
            "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU) VALUES"
            " ('000001', '10001', '利用者Ａ', 0), ('000002', '10002', '利用者Ｂ', 0);"
            "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF, yoyakuF) VALUES"
            " (11, 'ぐりとぐら', '9784834000825', 0, 0), (12, 'ぐりとぐら', '9784834000825', 0, 0),"
            " (13, 'ぐりとぐら', '9784834000825', 0, 0), (21, 'スイミー', '9784769020196', 0, 0)"));
        circ.createWorkList();
    }
    bool reserve(qint64 book, const QString& nameId) {
        const std::optional<QString> key = res.prepare(book);
        core::NewReservation r;
        r.bookId = book;
        r.isbnKey = key.value_or(QString());
        r.nameId = nameId;
        r.seitoNo = nameId == QLatin1String("000001") ? QStringLiteral("10001") : QStringLiteral("10002");
        r.name = QStringLiteral("利用者");
        return res.reserve(r, QDateTime(QDate(2025, 6, 10), QTime(10, 0)), meanwhile);
    }
    // What another desk does between this desk's reads and its session.
    std::function<void()> meanwhile;
    void lend(qint64 book, const QString& nameId) {
        circ.emptyWorkList();
        circ.pick(book, QStringLiteral("ぐりとぐら"));
        QCOMPARE(circ.lend(nameId, QDate(2025, 6, 10), QDate(2025, 6, 24)), core::LendResult::Lent);
    }
    // The flags of 11, 12, 13 and 21 as a text such as "1110".
    QString flags() {
        QString s;
        for (const store::Row& r : core.query(QStringLiteral("SELECT yoyakuF FROM Book ORDER BY BOOK_ID")))
            s += QString::number(r.integer(0));
        return s;
    }
    int reservations() { return core.scalar(QStringLiteral("SELECT COUNT(*) FROM yoyaku")).toInt(); }
};

}  // namespace

class tst_reservedFlags : public QObject {
    Q_OBJECT
private slots:
    void lendingKeepsTheTitleFlaggedWhileReserved();
    void deletionClearsOnlyWhenNothingIsLeft();
    void writesAreWholeOrAbsent();
    void anotherDeskBetweenReadAndWrite_data();
    void anotherDeskBetweenReadAndWrite();
};

void tst_reservedFlags::lendingKeepsTheTitleFlaggedWhileReserved() {
    Library l;
    QVERIFY(l.reserve(11, "000001"));
    QCOMPARE(l.flags(), QStringLiteral("1110"));
    // Another user borrows copy 12: A still waits for the title.
    l.lend(12, "000002");
    QCOMPARE(l.flags(), QStringLiteral("1110"));
    // A borrows copy 13: the reservation is fulfilled, no copy stays flagged.
    l.lend(13, "000001");
    QCOMPARE(l.reservations(), 0);
    QCOMPARE(l.flags(), QStringLiteral("0000"));
}

void tst_reservedFlags::deletionClearsOnlyWhenNothingIsLeft() {
    Library l;
    QVERIFY(l.reserve(11, "000001"));
    QVERIFY(l.reserve(13, "000002"));
    QVERIFY(l.reserve(21, "000002"));
    QCOMPARE(l.flags(), QStringLiteral("1111"));
    l.res.remove(11, "000001", "9784834000825");
    QCOMPARE(l.flags(), QStringLiteral("1111"));
    l.res.remove(13, "000002", "9784834000825");
    QCOMPARE(l.flags(), QStringLiteral("0001"));
}

void tst_reservedFlags::writesAreWholeOrAbsent() {
    Library l;
    QVERIFY(l.reserve(11, "000001"));
    // The flags cannot be written (as when the desk stops or the share goes
    // away between the statements): the reservation row goes with them.
    if (onServer())
        l.core.execute(QStringLiteral(
            "CREATE FUNCTION no_flags() RETURNS trigger LANGUAGE plpgsql AS $$"
            " BEGIN RAISE EXCEPTION 'disk I/O error'; END $$;"
            "CREATE TRIGGER no_flags BEFORE UPDATE OF yoyakuF ON Book FOR EACH ROW EXECUTE FUNCTION no_flags()"));
    else
        l.core.execute(QStringLiteral(
            "CREATE TRIGGER no_flags BEFORE UPDATE OF yoyakuF ON Book BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    QVERIFY(!l.reserve(21, "000002"));
    QCOMPARE(l.reservations(), 1);
    QVERIFY_THROWS_EXCEPTION(core::LibraryError, l.res.remove(11, "000001", "9784834000825"));
    QVERIFY(!l.core.inTransaction());
    QCOMPARE(l.reservations(), 1);
    QCOMPARE(l.flags(), QStringLiteral("1110"));
}

// What the entry read before its write session (the copy's last number,
// its ISBN key) is checked again under the write lock: another desk that
// changed it meanwhile makes this entry fail with nothing written, and the
// librarian's repeat goes through with what is there now.
void tst_reservedFlags::anotherDeskBetweenReadAndWrite_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("flagsAfterRepeat");
    QTest::newRow("a reservation of the copy numbered") << QStringLiteral(
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, yoyakuDTime, ISBN_ID)"
        " VALUES (11, 1, '000002', '10002', 'B', '2025-06-10 09:59:59', '9784834000825')")
                                                        << QStringLiteral("1110");
    QTest::newRow("the copy's ISBN changed") << QStringLiteral("UPDATE Book SET ISBN='9784769020196' WHERE BOOK_ID=11")
                                             << QStringLiteral("1001");
    QTest::newRow("the copy deleted") << QStringLiteral("DELETE FROM Book WHERE BOOK_ID=11") << QString();
}

void tst_reservedFlags::anotherDeskBetweenReadAndWrite() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, flagsAfterRepeat);
    Library l;
    const int before = l.reservations();
    const QString key = l.res.prepare(11).value_or(QString());
    core::NewReservation r{11, key, QStringLiteral("000001"), QStringLiteral("10001"), QStringLiteral("利用者")};
    bool ran = false;
    auto other = [&] {
        ran = true;
        l.core.execute(meanwhile);
    };
    QVERIFY(!l.res.reserve(r, QDateTime(QDate(2025, 6, 10), QTime(10, 0)), other));
    QVERIFY(ran);
    QVERIFY(!l.core.inTransaction());
    const int theirs = meanwhile.startsWith(QLatin1String("INSERT")) ? 1 : 0;
    QCOMPARE(l.reservations(), before + theirs);
    QCOMPARE(l.core.scalar(QStringLiteral("SELECT COUNT(*) FROM yoyaku WHERE Name_ID='000001'")).toInt(), 0);
    if (flagsAfterRepeat.isEmpty()) {
        QVERIFY(!l.res.prepare(11));  // the tab refuses the number now
        return;
    }
    // The repeat reads again: the next number, the copy's new key.
    QVERIFY(l.reserve(11, "000001"));
    QCOMPARE(l.core.scalar(QStringLiteral("SELECT yoyaku_No FROM yoyaku WHERE Name_ID='000001'")).toInt(), theirs + 1);
    QCOMPARE(l.flags(), flagsAfterRepeat);
}

QTEST_MAIN(tst_reservedFlags)
#include "tst_reservedFlags.moc"
