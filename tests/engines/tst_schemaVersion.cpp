// The versioned schema on both engines (support/Engines.h): a new library
// carries the desk's version, a library without one gets every step and
// then its version, and a library at the desk's version is left alone; a
// library of every earlier layout the desk has written is brought to the
// desk's layout by the desk's start, its rows kept; and on the server a
// desk whose user may not change the tables opens nothing and names the
// version it needs and the administrator's command.
#include <QtTest>

#include "engines/postgres/PgSchema.h"
#include "engines/shared/Db.h"
#include "engines/shared/Schema.h"
#include "support/Engines.h"

namespace {

// The library's rows that every layout holds: a book, a user, an open
// loan and a reservation.
void seed(TestDesk& t) {
    t.lib().execute(QString::fromUtf8(
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN, key1, kashidashiF, yoyakuF) VALUES (1, '坊っちゃん', '978410101', '978410101', 1, 1);"
        "INSERT INTO Name (NAME_ID, seito_No, NAME) VALUES ('000123', '10102', '山田太郎');"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, henkyakuyotei, kashiFlg, seitoNo, kashidashibi, ISBN_ID)"
        " VALUES (1, '000123', '2025-06-20', '1', '10102', '2025-06-06', '978410101');"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, yoyakubi, ISBN_ID, Memo)"
        " VALUES (1, 1, '000123', '10102', '山田太郎', '2025-06-07', '978410101', '窓口で')"));
}

// The desk's start on the library, as each engine's start runs it.
void startDesk(TestDesk& t, CoreDesk& core) {
    if (onServer())
        engines::postgres::schema::openLibrary(static_cast<testengines::ServerLibrary&>(*core.library).real().connection(),
                                               t.workFolder());
    else
        t.desk->makeTable.MakeTBL();
}

}  // namespace

class tst_schemaVersion : public QObject {
    Q_OBJECT
private slots:
    void stepsAscend();
    void newLibraryCarriesTheDesksVersion();
    void libraryWithoutVersionIsUpgradedOnce();
    void earlierLayoutIsUpgraded_data();
    void earlierLayoutIsUpgraded();
    void deskWithoutTheRightOpensNothing();
};

void tst_schemaVersion::stepsAscend() {
    int last = 0;
    for (const engines::schema::Step& s : engines::schema::steps()) {
        QVERIFY2(s.version > last, qPrintable(QStringLiteral("step %1 after %2").arg(s.version).arg(last)));
        QVERIFY(s.apply);
        last = s.version;
    }
    QCOMPARE(engines::schema::deskVersion(), last);
}

void tst_schemaVersion::newLibraryCarriesTheDesksVersion() {
    TestDesk t;
    t.openLibrary();
    CoreDesk core(t);
    QCOMPARE(engines::schema::storedVersion(core.db()), engines::schema::deskVersion());
    QCOMPARE(engines::schema::upgrade(core.db()), 0);
}

void tst_schemaVersion::libraryWithoutVersionIsUpgradedOnce() {
    TestDesk t;
    t.openLibrary();
    CoreDesk core(t);
    core.db().execute(QStringLiteral("DROP TABLE SchemaVersion"));
    QCOMPARE(engines::schema::storedVersion(core.db()), 0);
    QCOMPARE(engines::schema::upgrade(core.db()), int(engines::schema::steps().size()));
    QCOMPARE(engines::schema::storedVersion(core.db()), engines::schema::deskVersion());
    QCOMPARE(core.scalar(QStringLiteral("SELECT COUNT(*) FROM SchemaVersion")).toInt(), int(engines::schema::steps().size()));
    QCOMPARE(engines::schema::upgrade(core.db()), 0);
}

void tst_schemaVersion::earlierLayoutIsUpgraded_data() {
    // What each earlier layout lacks against the desk's, as statements
    // that read alike on the file and on the server (an index on a column
    // goes first on the file; the server drops it with its column).
    QTest::addColumn<QString>("takenAway");
    QTest::newRow("the first server library (no records of renewals and reminders, no master code, no version)")
        << "DROP TABLE enchou; DROP TABLE tokusoku; DROP TABLE AccessCode; DROP TABLE SchemaVersion";
    QTest::newRow("records of renewals and reminders, no master code, no version")
        << "DROP TABLE AccessCode; DROP TABLE SchemaVersion";
    QTest::newRow("every table, no version") << "DROP TABLE SchemaVersion";
    QTest::newRow("version 1 without the master code's table")
        << "DROP TABLE AccessCode; DELETE FROM SchemaVersion WHERE version > 1";
    QTest::newRow("the original's older columns, no version")
        << "DROP INDEX IF EXISTS ISBN_ID; DROP INDEX IF EXISTS yoyaku_ISBN_ID_key;"
           " ALTER TABLE kashibo DROP COLUMN ISBN_ID; ALTER TABLE yoyaku DROP COLUMN ISBN_ID;"
           " ALTER TABLE yoyaku DROP COLUMN yoyakuDTime; ALTER TABLE yoyaku DROP COLUMN Memo;"
           " ALTER TABLE Book DROP COLUMN URL; ALTER TABLE Book DROP COLUMN haiki_date;"
           " ALTER TABLE Name DROP COLUMN syozoku_ID; ALTER TABLE Reg DROP COLUMN D1; ALTER TABLE Reg DROP COLUMN D2;"
           " ALTER TABLE Reg DROP COLUMN D3; ALTER TABLE Reg DROP COLUMN D4; DROP TABLE SchemaVersion";
    QTest::newRow("the original's older columns at version 1")
        << "DROP INDEX IF EXISTS ISBN_ID; ALTER TABLE kashibo DROP COLUMN ISBN_ID;"
           " ALTER TABLE yoyaku DROP COLUMN Memo; DELETE FROM SchemaVersion WHERE version > 1";
}

void tst_schemaVersion::earlierLayoutIsUpgraded() {
    QFETCH(QString, takenAway);
    TestDesk t;
    t.openLibrary();
    seed(t);
    CoreDesk core(t);
    engines::Db& db = core.db();
    QVERIFY(engines::postgres::schema::missingParts(db).isEmpty());
    db.execute(takenAway);
    QVERIFY(!engines::postgres::schema::missingParts(db).isEmpty() ||
            engines::schema::storedVersion(db) < engines::schema::deskVersion());

    startDesk(t, core);

    QCOMPARE(engines::postgres::schema::missingParts(db), QStringList());
    QCOMPARE(engines::schema::storedVersion(db), engines::schema::deskVersion());
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SchemaVersion")).toInt(), int(engines::schema::steps().size()));
    // The rows stay, and the desk's reads of the ledger and the
    // reservations find every column they name.
    QCOMPARE(db.scalar(QStringLiteral("SELECT syomei2 FROM Book WHERE BOOK_ID=1")).toString(), QString::fromUtf8("坊っちゃん"));
    const std::optional<core::Loan> loan = core.library->loans().openLoan(1);
    QVERIFY(loan.has_value());
    QCOMPARE(loan->nameId, QStringLiteral("000123"));
    QCOMPARE(core.library->reservations().waiting(1, QStringLiteral("978410101")), QStringList{QStringLiteral("000123")});
    core.library->reservations().storeMemo(1, 1, QString::fromUtf8("電話済み"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT Memo FROM yoyaku")).toString(), QString::fromUtf8("電話済み"));
    // A second start finds nothing to do.
    QCOMPARE(engines::schema::upgrade(db), 0);
}

void tst_schemaVersion::deskWithoutTheRightOpensNothing() {
    if (!onServer()) QSKIP("a file has no users of its own");
    TestDesk t;
    t.openLibrary();
    seed(t);
    CoreDesk core(t);
    engines::Db& db = core.db();
    db.execute(QStringLiteral("DROP TABLE AccessCode; ALTER TABLE yoyaku DROP COLUMN Memo; DELETE FROM SchemaVersion WHERE version > 1"));
    // A desk's user: the rows, not the tables.
    engines::postgres::Connection& owner = static_cast<testengines::ServerLibrary&>(*core.library).real().connection();
    const QString role = QStringLiteral("desk_") + owner.address().database;
    owner.execute(QStringLiteral("CREATE ROLE %1 LOGIN; GRANT USAGE ON SCHEMA public TO %1;"
                                 "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                      .arg(role));
    engines::postgres::ServerAddress a = owner.address();
    a.user = role;
    {
        engines::postgres::Connection desk(a);
        try {
            engines::postgres::schema::openLibrary(desk, t.workFolder());
            QFAIL("the desk opened a library older than its version");
        } catch (const core::LibraryError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("kivo-library upgrade")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("版が 1 で、この机には版 %1 が必要").arg(engines::schema::deskVersion())),
                     qPrintable(e.message()));
        }
        // Nothing half-done: the library is still at its version, without
        // the step's table.
        QCOMPARE(engines::schema::storedVersion(db), 1);
        QVERIFY(!db.hasTable(QStringLiteral("AccessCode")) || !db.hasColumn(QStringLiteral("yoyaku"), QStringLiteral("Memo")));
        QVERIFY(!db.hasColumn(QStringLiteral("yoyaku"), QStringLiteral("Memo")));

        // The administrator upgrades; then the desk opens it.
        QCOMPARE(engines::schema::upgrade(db), int(engines::schema::steps().size()) - 1);
        owner.execute(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(role));
        QCOMPARE(engines::postgres::schema::openLibrary(desk, t.workFolder()), 13);  // a library made without books
    }
    owner.execute(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
}

QTEST_GUILESS_MAIN(tst_schemaVersion)
#include "tst_schemaVersion.moc"
