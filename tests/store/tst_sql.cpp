// The data-access unit: batches with shared named parameters, the NULL
// rules, date binding, probes, errors and locking between two desks.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include "store/Sql.h"

using store::Connection;
using store::DbError;
using store::Params;
using store::Row;

// Runs the store classes against real SQLite files and checks results, error texts and locking.
// QtTest calls the private slots one after another on one object, and the slots share only the
// temporary directory. Each slot works on file names of its own, so no slot needs another to have
// run first. Connections are locals that get a path through setDatabase and, except where open is
// called explicitly, open on first use. Tests about two desks give two connections the same path
// within one process and thread, so a lock held by one stays held until the test itself releases
// it.
class tst_sql : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Only builds a path and creates nothing. Calling it twice with the same name is how two
    // connections come to share one database.
    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

private slots:
    void batchSharesParameterAcrossStatements();
    void nullRulesByNameAndPosition();
    void valuesBindWithTheirTypes();
    void probesAndDeclaredTypes();
    void errorsCarrySqliteMessage();
    void transactionGuard();
    void transactionRollsBackEarly();
    void queryRunsOneStatement();
    void writerWaitsForBusyTimeoutThenFails();
    void rollbackJournalNeverWal();
    void openFailures();
};

void tst_sql::batchSharesParameterAcrossStatements() {
    Connection c;
    c.setDatabase(file("batch.db3"));
    c.execute("CREATE TABLE t (id INTEGER, v TEXT); CREATE TABLE u (id INTEGER);");
    // The three spellings of the parameter differ in case yet take the one value 7. The UPDATE
    // finds its row only if it was bound to the same value as the INSERT before it.
    const int changed = c.execute(
        "-- a comment before the first statement\n"
        "INSERT INTO t VALUES (:Book_ID, 'a');\n"
        "UPDATE t SET v='b' WHERE id=:book_id; /* a block comment */\n"
        "INSERT INTO u VALUES (:BOOK_ID);\n",
        {{"Book_ID", qint64(7)}});
    // The count is summed over the batch: one row inserted, one updated, one inserted.
    QCOMPARE(changed, 3);
    QCOMPARE(c.scalar("SELECT v FROM t WHERE id=7").toString(), QString("b"));
    QCOMPARE(c.scalar("SELECT id FROM u").toLongLong(), qint64(7));
    // A name used twice in one statement takes the value both times.
    QCOMPARE(c.scalar("SELECT :x + :X", {{"x", 20}}).toLongLong(), qint64(40));
    // A parameter without a value is an error, not a silent NULL.
    QVERIFY_THROWS_EXCEPTION(DbError, c.execute("INSERT INTO u VALUES (:missing)"));
}

void tst_sql::nullRulesByNameAndPosition() {
    Connection c;
    c.setDatabase(file("null.db3"));
    c.execute("CREATE TABLE t (s VARChar(10), n INTEGER, b BOOLEAN, d DateTime, r real)");
    c.execute("INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL)");
    c.execute("INSERT INTO t VALUES ('abc', 12, 1, '2024-05-10 14:30:00', 913.6)");
    const auto rows = c.query("SELECT * FROM t ORDER BY rowid");
    QCOMPARE(rows.size(), 2);
    const Row& empty = rows.at(0);
    // QCOMPARE treats a null QString and an empty one as equal, so this accepts either for a NULL
    // column.
    QCOMPARE(empty.text("S"), QString());
    QCOMPARE(empty.text(0), QString());
    QCOMPARE(empty.integer("n"), qint64(0));
    QCOMPARE(empty.integer(1), qint64(0));
    QCOMPARE(empty.boolean("b"), false);
    QVERIFY(!empty.date("d").isValid());
    QCOMPARE(empty.real("r"), 0.0);
    const Row& full = rows.at(1);
    QCOMPARE(full.text("s"), QString("abc"));
    QCOMPARE(full.integer("N"), qint64(12));
    // The getter decides the type, not the column: the INTEGER 12 can also be read as text.
    QCOMPARE(full.text("n"), QString("12"));
    QCOMPARE(full.boolean("b"), true);
    QCOMPARE(full.date("d"), QDate(2024, 5, 10));
    QCOMPARE(full.dateTime("d"), QDateTime(QDate(2024, 5, 10), QTime(14, 30)));
    QCOMPARE(full.text("r"), QString("913.6"));
    QVERIFY_THROWS_EXCEPTION(DbError, full.value("nosuch"));
    // A SELECT without rows still tells its columns (the upgrade probes use this).
    const auto none = c.query("SELECT * FROM t WHERE 0");
    QVERIFY(none.isEmpty());
    QVERIFY(none.hasColumn("D"));
}

void tst_sql::valuesBindWithTheirTypes() {
    Connection c;
    c.setDatabase(file("bind.db3"));
    // The value is bound once and used twice, giving for example "integer:5". A NULL would turn
    // the whole concatenation into NULL, so the NULL cases below ask for typeof alone.
    auto typeOf = [&](const QVariant& v) { return c.scalar("SELECT typeof(:v) || ':' || :v", {{"v", v}}).toString(); };
    QCOMPARE(typeOf(qint64(5)), QString("integer:5"));
    QCOMPARE(typeOf(QString("5")), QString("text:5"));
    QCOMPARE(typeOf(true), QString("integer:1"));
    QCOMPARE(typeOf(QDate(2025, 6, 10)), QString("text:2025-06-10"));
    QCOMPARE(typeOf(QDateTime(QDate(2025, 6, 10), QTime(9, 5, 7))), QString("text:2025-06-10 09:05:07"));
    // An invalid date is stored as NULL, not as an empty text.
    QCOMPARE(c.scalar("SELECT typeof(:v)", {{"v", QDate()}}).toString(), QString("null"));
    QCOMPARE(c.scalar("SELECT typeof(:v)", {{"v", QVariant()}}).toString(), QString("null"));
    // Text affinity makes the number 1 and the text '1' the same kashiFlg.
    c.execute("CREATE TABLE k (kashiFlg VarChar(1)); INSERT INTO k VALUES (:f); INSERT INTO k VALUES ('')",
              {{"f", QString("1")}});
    // The column's text affinity is applied to the bare 1, which is then compared as '1'. The row
    // holding '' does not match, so the count is 1.
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM k WHERE kashiFlg=1").toInt(), 1);
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM k WHERE kashiFlg='1'").toInt(), 1);
}

void tst_sql::probesAndDeclaredTypes() {
    Connection c;
    c.setDatabase(file("probe.db3"));
    c.execute("CREATE TABLE \"Head\" (\"ID\" INT PRIMARY KEY, \"HostName\" VARChar(20))");
    QVERIFY(c.hasTable("head"));
    QVERIFY(!c.hasTable("Head_old"));
    QVERIFY(c.hasColumn("Head", "hostname"));
    QVERIFY(!c.hasColumn("Head", "PathName1"));
    QCOMPARE(c.declaredType("Head", "HostName"), QString("VARChar(20)"));
    QCOMPARE(c.declaredType("Head", "nosuch"), QString());
    // A missing table answers false here instead of throwing.
    QVERIFY(!c.hasColumn("nosuch", "ID"));
}

void tst_sql::errorsCarrySqliteMessage() {
    Connection c;
    c.setDatabase(file("err.db3"));
    try {
        c.query("SELECT * FROM nosuch");
        // QFAIL records the failure and returns from the slot, so a missing exception cannot pass
        // unnoticed.
        QFAIL("no error");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QString("no such table: nosuch"));
        QCOMPARE(e.statement(), QString("SELECT * FROM nosuch"));
    }
    c.execute("CREATE TABLE t (id INTEGER PRIMARY KEY)");
    c.execute("INSERT INTO t VALUES (1)");
    try {
        // The batch is not wrapped in a transaction of its own. Row 2 is already committed when
        // the duplicate 1 fails, and 3 is never tried; a caller that needs all or nothing must
        // hold a Transaction.
        c.execute("INSERT INTO t VALUES (2); INSERT INTO t VALUES (1); INSERT INTO t VALUES (3)");
        QFAIL("no error");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QString("UNIQUE constraint failed: t.id"));
    }
    // The statements before the failing one stay done, those after it are not run.
    QCOMPARE(c.scalar("SELECT group_concat(id) FROM t").toString(), QString("1,2"));
}

void tst_sql::transactionRollsBackEarly() {
    Connection c;
    c.setDatabase(file("early.db3"));
    c.execute("CREATE TABLE t (id INTEGER)");
    Connection other;
    other.setDatabase(file("early.db3"));
    // With no waiting time, a lock left behind by the rollback would make the write below fail at
    // once.
    other.setBusyTimeout(0);
    {
        store::Transaction t(c);
        c.execute("INSERT INTO t VALUES (1)");
        t.rollback();
        // The lock is gone before the transaction's end: another desk writes.
        QVERIFY(!c.inTransaction());
        other.execute("INSERT INTO t VALUES (2)");
        // Nothing left for the destructor to undo, and no second ROLLBACK
        // that would fail.
    }
    QCOMPARE(c.scalar("SELECT group_concat(id) FROM t").toString(), QString("2"));
}

void tst_sql::queryRunsOneStatement() {
    Connection c;
    c.setDatabase(file("one.db3"));
    c.execute("CREATE TABLE t (id INTEGER); INSERT INTO t VALUES (1)");
    // A second statement is refused before the first one runs.
    QVERIFY_THROWS_EXCEPTION(DbError, c.query("SELECT id FROM t; DELETE FROM t"));
    // The final count covers both refusals: a DELETE that ran would leave 0 rows, an INSERT that
    // ran would leave 2.
    QVERIFY_THROWS_EXCEPTION(DbError, c.query("INSERT INTO t VALUES (2); SELECT id FROM t"));
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM t").toInt(), 1);
    // A closing semicolon, spaces and comments are no statement.
    QCOMPARE(c.query("SELECT id FROM t; -- the only one\n  ").size(), 1);
    QCOMPARE(c.query("/* lead */ SELECT id FROM t ;  ").size(), 1);
}

void tst_sql::transactionGuard() {
    Connection c;
    c.setDatabase(file("tx.db3"));
    c.execute("CREATE TABLE t (id INTEGER)");
    {
        // Leaving the scope without commit makes the destructor roll back, so the inserted row is
        // gone afterwards.
        store::Transaction t(c);
        QVERIFY(c.inTransaction());
        c.execute("INSERT INTO t VALUES (1)");
    }
    QVERIFY(!c.inTransaction());
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM t").toInt(), 0);
    try {
        store::Transaction t(c);
        c.execute("INSERT INTO t VALUES (1)");
        // The exception unwinds the guard before the handler is entered, which also undoes the
        // first INSERT although that one succeeded.
        c.execute("INSERT INTO nosuch VALUES (1)");
        t.commit();
    } catch (const DbError&) {
    }
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM t").toInt(), 0);
    {
        store::Transaction t(c);
        c.execute("INSERT INTO t VALUES (2)");
        t.commit();
    }
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM t").toInt(), 1);
}

void tst_sql::writerWaitsForBusyTimeoutThenFails() {
    Connection desk1, desk2;
    desk1.setDatabase(file("shared.db3"));
    desk2.setDatabase(file("shared.db3"));
    QVERIFY(desk1.busyTimeout() >= 2000 && desk1.busyTimeout() <= 10000);
    // The table has to exist before desk 2 takes the write lock, since creating it is a write too.
    desk1.execute("CREATE TABLE reg (ID INTEGER, A1 TEXT); INSERT INTO reg VALUES (1, '')");
    // BEGIN IMMEDIATE: desk 2 holds the write lock from the start of its transaction.
    store::Transaction holding(desk2);
    // The timeout is in milliseconds and applies to this connection only.
    desk1.setBusyTimeout(400);
    QElapsedTimer timer;
    timer.start();
    try {
        desk1.execute("UPDATE reg SET A1='A' WHERE ID=1");
        QFAIL("the write went through while another desk held the lock");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QString("database is locked"));
    }
    // The lower bound proves that the write waited instead of failing immediately; 350 leaves 50
    // ms of slack below the 400 set above.
    QVERIFY2(timer.elapsed() >= 350, qPrintable(QString::number(timer.elapsed())));
    // A reader is not stopped by the write lock, and the write goes through once it is released.
    QCOMPARE(desk1.scalar("SELECT COUNT(*) FROM reg").toInt(), 1);
    holding.commit();
    desk1.execute("UPDATE reg SET A1='A' WHERE ID=1");
    QCOMPARE(desk2.scalar("SELECT A1 FROM reg").toString(), QString("A"));
}

void tst_sql::rollbackJournalNeverWal() {
    {
        // WAL mode is stored in the database file and outlives the connection. The inner scope
        // closes this connection first, because SQLite can leave WAL mode only while no other
        // connection has the file open.
        Connection other;
        other.setDatabase(file("wal.db3"));
        other.execute("PRAGMA journal_mode=WAL; CREATE TABLE t (id INTEGER)");
        QCOMPARE(other.scalar("PRAGMA journal_mode").toString(), QString("wal"));
    }
    Connection c;
    c.setDatabase(file("wal.db3"));
    // Opening alone has to bring the file back to a rollback journal, as nothing else runs before
    // the mode is read.
    c.open();
    QCOMPARE(c.scalar("PRAGMA journal_mode").toString(), QString("delete"));
    Connection fresh;
    fresh.setDatabase(file("fresh.db3"));
    QCOMPARE(fresh.scalar("PRAGMA journal_mode").toString(), QString("delete"));
}

void tst_sql::openFailures() {
    Connection c;
    // SQLite creates a missing file but not a missing folder, so the open has to fail.
    c.setDatabase(file("nosuchfolder/KivoData.db3"));
    try {
        c.open();
        QFAIL("opened a file in a missing folder");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QString("unable to open database file"));
    }
    QVERIFY(!c.isOpen());
    QFile junk(file("junk.db3"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The content matters: SQLite accepts an empty file as a new database, whereas these bytes
    // lack its header. SQLite normally reads the header only at first access, yet the error is
    // expected from open() itself.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // The same connection is pointed at another file after its failed open, so a failure must
    // leave it reusable as well as closed.
    c.setDatabase(file("junk.db3"));
    try {
        c.open();
        QFAIL("opened a file that is no database");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QString("file is not a database"));
    }
    QVERIFY(!c.isOpen());
}

// Supplies main() with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_sql)
#include "tst_sql.moc"
