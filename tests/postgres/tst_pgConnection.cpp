// The libpq layer of the PostgreSQL engine against a real server: named
// parameters, the NULL rules, the error kinds, the busy and statement
// timeouts, the retry of serialization failures, reconnection after the
// server restarts, and the password file rule.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "engines/postgres/PgConnection.h"
#include "support/PgTestServer.h"

using engines::postgres::Connection;
using engines::postgres::Timeouts;
using core::LibraryError;

// The round trips f makes, from the connection's own count.
static int tripsOf(const std::function<void()>& f) {
    const quint64 before = Connection::roundTrips();
    f();
    return int(Connection::roundTrips() - before);
}

class TestPgConnection : public QObject {
    Q_OBJECT
    std::unique_ptr<testpg::Cluster> cluster;

private slots:
    void initTestCase() {
        cluster = std::make_unique<testpg::Cluster>();
        // A failure here makes QtTest skip the remaining tests, so they can use `cluster`
        // unchecked.
        QVERIFY2(cluster->ok(), qPrintable(cluster->error()));
    }

    void splitsStatements_data() {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QStringList>("names");  // of every statement, joined by '|'
        // A repeated name shares one number, and the list keeps the spelling that came first:
        // Book_ID, not book_id.
        QTest::newRow("one name twice, any case")
            << "UPDATE t SET a=:Book_ID WHERE b=:book_id" << QStringList{"UPDATE t SET a=$1 WHERE b=$1"} << QStringList{"Book_ID"};
        // Each statement carries its own parameter list, so x is $1 in the first and $2 in the
        // second, after y. The semicolons go, the blank after one stays.
        QTest::newRow("batch restarts numbering")
            << "DELETE FROM a WHERE x=:x; UPDATE b SET y=:y, x=:x;" << QStringList{"DELETE FROM a WHERE x=$1", " UPDATE b SET y=$1, x=$2"}
            << QStringList{"x", "y|x"};
        // A colon starts a parameter in plain SQL text alone: the two colons of a cast are left as
        // they are, and the semicolon in the comment ends nothing.
        QTest::newRow("cast, quotes, comment")
            << "SELECT ':no'::text, \":no\", x::int -- :no ;\n FROM t WHERE y=:yes /* :no; */"
            << QStringList{"SELECT ':no'::text, \":no\", x::int -- :no ;\n FROM t WHERE y=$1 /* :no; */"} << QStringList{"yes"};
        // The first statement has no parameters but still gets its entry, an empty one, so the two
        // lists stay in step.
        QTest::newRow("dollar quote keeps ; and :names")
            << "DO $$ BEGIN PERFORM 1; END $$; SELECT :a" << QStringList{"DO $$ BEGIN PERFORM 1; END $$", " SELECT $1"}
            << QStringList{"", "a"};
        // In an E string the backslash escapes the quote after it, so the literal runs on past
        // :no; in a plain string the doubled quote does the same.
        QTest::newRow("doubled quote and E string")
            << "SELECT 'it''s :no', E'\\' :no', :yes" << QStringList{"SELECT 'it''s :no', E'\\' :no', $1"} << QStringList{"yes"};
        QTest::newRow("empty statements and comments only") << " ; -- nothing\n ;" << QStringList{} << QStringList{};
    }
    void splitsStatements() {
        QFETCH(QString, batch);
        QFETCH(QStringList, sql);
        QFETCH(QStringList, names);
        const auto st = engines::postgres::splitStatements(batch);
        QStringList gotSql, gotNames;
        // Flattened into two plain lists, which QCOMPARE can compare and print.
        for (const auto& s : st) {
            gotSql << QString::fromUtf8(s.sql);
            gotNames << s.names.join(QLatin1Char('|'));
        }
        QCOMPARE(gotSql, sql);
        QCOMPARE(gotNames, names);
    }

    // Values go in bound and come back by the desk's NULL rules.
    void bindsAndReads() {
        // `c` is declared after `db` and so is destroyed before the database it is connected to.
        testpg::Database db(*cluster);
        Connection c(db.address());
        c.execute(QStringLiteral("CREATE TABLE t (id bigint PRIMARY KEY, name varchar, price double precision, day date,"
                                 " at timestamp(0), flag smallint, data bytea)"));
        // Quotes, a semicolon and a comment mark would break a statement built by pasting the
        // value in. Bound, it has to come back unchanged, and the count further down finds the row
        // by it.
        const QString sly = QStringLiteral("O'Brien\"; DROP TABLE t; --　全角");
        // `true` goes into a smallint, for which PostgreSQL has no automatic cast from boolean, so
        // it must be sent as a number. The bytes are given with their length because the first is
        // zero and would end a C string.
        QCOMPARE(c.execute(QStringLiteral("INSERT INTO t VALUES (:id, :name, :price, :day, :at, :flag, :data)"),
                           {{"id", qint64(1)}, {"name", sly}, {"price", 1234.5}, {"day", QDate(2025, 6, 10)},
                            {"at", QDateTime(QDate(2025, 6, 10), QTime(9, 5, 7))}, {"flag", true},
                            {"data", QByteArray("\x00\x01\xff", 3)}}),
                 1);
        // A PostgreSQL date column refuses an empty text, so the invalid QDate has to arrive as
        // NULL for this insert to succeed.
        QCOMPARE(c.execute(QStringLiteral("INSERT INTO t (id, name, day, flag) VALUES (:id, :name, :day, :flag)"),
                           {{"id", qint64(2)}, {"name", QVariant()}, {"day", QDate()}, {"flag", QVariant()}}),
                 1);
        const store::Rows rows = c.query(QStringLiteral("SELECT * FROM t ORDER BY id"));
        QCOMPARE(rows.size(), 2);
        const store::Row& a = rows.at(0);
        QCOMPARE(a.text("NAME"), sly);
        // The value itself must be a 64-bit number, not a text that merely reads as one.
        QCOMPARE(a.value("id").typeId(), int(QMetaType::LongLong));
        QCOMPARE(a.real("price"), 1234.5);
        QCOMPARE(a.text("day"), QStringLiteral("2025-06-10"));
        QCOMPARE(a.date("day"), QDate(2025, 6, 10));
        // A blank between date and time, no T and no fraction: the form the desk keeps in its text
        // columns.
        QCOMPARE(a.text("at"), QStringLiteral("2025-06-10 09:05:07"));
        QCOMPARE(a.integer("flag"), 1);
        QVERIFY(a.boolean("flag"));
        QCOMPARE(a.value("data").toByteArray(), QByteArray("\x00\x01\xff", 3));
        const store::Row& b = rows.at(1);
        QVERIFY(b.isNull("name"));
        // NULL reads as an empty text, 0, false or an invalid date; isNull is what tells it from a
        // stored value.
        QCOMPARE(b.text("name"), QString());
        QCOMPARE(b.integer("flag"), 0);
        QCOMPARE(b.boolean("flag"), false);
        QVERIFY(!b.date("day").isValid());
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t WHERE name = :n"), {{"n", sly}}).toLongLong(), 1);
        // A boolean column reads as 1/0, as the desk's booleans do.
        QCOMPARE(c.query(QStringLiteral("SELECT true AS yes, false AS no")).first().text("yes"), QStringLiteral("1"));
        // A batch changes what each of its statements changed.
        QCOMPARE(c.execute(QStringLiteral("UPDATE t SET flag=0 WHERE id=:id; UPDATE t SET flag=1 WHERE id<>:id"), {{"id", 1}}), 2);
    }

    // Every statement sent and its answer is one round trip, counted.
    void countsRoundTrips() {
        testpg::Database db(*cluster);
        Connection c(db.address());
        c.open();
        QCOMPARE(tripsOf([&] { c.query(QStringLiteral("SELECT 1")); }), 1);
        // The statements of a batch travel together; BEGIN travels with
        // the transaction's first statement.
        QCOMPARE(tripsOf([&] { c.execute(QStringLiteral("SELECT 1; SELECT 2; SELECT 3")); }), 1);
        QCOMPARE(tripsOf([&] {
                     engines::postgres::Transaction t(c);
                     c.scalar(QStringLiteral("SELECT 1"));
                     t.commit();
                 }),
                 2);
    }

    // A batch is whole: a failure in one of its statements is reported with
    // that statement, nothing of the batch stays, and the connection goes
    // on as before.
    void batchIsWhole() {
        testpg::Database db(*cluster);
        Connection c(db.address());
        c.execute(QStringLiteral("CREATE TABLE t (id bigint PRIMARY KEY)"));
        try {
            c.execute(QStringLiteral("INSERT INTO t VALUES (:a); INSERT INTO t VALUES (:a); INSERT INTO t VALUES (3)"),
                      {{"a", qint64(1)}});
            QFAIL("a duplicate key went in");
        } catch (const core::LibraryError& e) {
            QCOMPARE(e.kind(), core::LibraryError::Refused);
            QVERIFY2(e.statement().contains(QStringLiteral("INSERT INTO t")), qPrintable(e.statement()));
        }
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toLongLong(), 0);
        QCOMPARE(c.execute(QStringLiteral("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); UPDATE t SET id=id+10")), 4);
        QCOMPARE(c.scalar(QStringLiteral("SELECT SUM(id) FROM t")).toLongLong(), 23);
        // Inside a transaction the batch joins it.
        {
            engines::postgres::Transaction t(c);
            c.execute(QStringLiteral("DELETE FROM t; INSERT INTO t VALUES (5)"));
            t.rollback();
        }
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toLongLong(), 2);
    }

    // Inside a transaction a write nobody reads the answer of waits for
    // the next statement that answers, or for the commit, and travels with
    // it: it is seen by that statement, and when the server refuses it the
    // commit fails and nothing of the transaction stays.
    void heldBackWrites() {
        testpg::Database db(*cluster);
        Connection c(db.address());
        c.execute(QStringLiteral("CREATE TABLE t (id bigint PRIMARY KEY)"));
        QCOMPARE(tripsOf([&] {
                     engines::postgres::Transaction t(c);
                     c.executeLater(QStringLiteral("INSERT INTO t VALUES (:a)"), {{"a", qint64(1)}});
                     c.executeLater(QStringLiteral("INSERT INTO t VALUES (2)"));
                     QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toLongLong(), 2);
                     c.executeLater(QStringLiteral("INSERT INTO t VALUES (3)"));
                     t.commit();
                 }),
                 2);
        QCOMPARE(c.scalar(QStringLiteral("SELECT SUM(id) FROM t")).toLongLong(), 6);
        // A transaction that only waited costs nothing.
        QCOMPARE(tripsOf([&] {
                     engines::postgres::Transaction t(c);
                     t.commit();
                 }),
                 0);
        // Refused at the commit: the error is the server's, and nothing of
        // the transaction stays.
        try {
            engines::postgres::Transaction t(c);
            c.executeLater(QStringLiteral("INSERT INTO t VALUES (4)"));
            c.executeLater(QStringLiteral("INSERT INTO t VALUES (1)"));
            t.commit();
            QFAIL("a duplicate key went in");
        } catch (const core::LibraryError& e) {
            QCOMPARE(e.kind(), core::LibraryError::Refused);
            QVERIFY2(e.statement().contains(QStringLiteral("INSERT INTO t")), qPrintable(e.statement()));
        }
        QVERIFY(!c.inTransaction());
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toLongLong(), 3);
        // Refused with the next read: the read fails, the rollback ends it.
        try {
            engines::postgres::Transaction t(c);
            c.executeLater(QStringLiteral("INSERT INTO t VALUES (5)"));
            c.executeLater(QStringLiteral("INSERT INTO t VALUES (2)"));
            c.query(QStringLiteral("SELECT COUNT(*) FROM t"));
            QFAIL("a duplicate key went in");
        } catch (const core::LibraryError& e) {
            QCOMPARE(e.kind(), core::LibraryError::Refused);
        }
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toLongLong(), 3);
        // Rolled back before anything was sent: nothing written, no trip.
        QCOMPARE(tripsOf([&] {
                     engines::postgres::Transaction t(c);
                     c.executeLater(QStringLiteral("INSERT INTO t VALUES (9)"));
                     t.rollback();
                 }),
                 0);
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toLongLong(), 3);
    }

    // Reads made ahead travel together and answer their callers once; a
    // write in between leaves the callers to read what is there now.
    void readsAhead() {
        testpg::Database db(*cluster);
        Connection c(db.address());
        c.execute(QStringLiteral("CREATE TABLE t (id bigint PRIMARY KEY); INSERT INTO t VALUES (1)"));
        const QString count = QStringLiteral("SELECT COUNT(*) FROM t WHERE id >= :a");
        auto ahead = [&] {
            c.readAhead([&] {
                QVERIFY(c.query(count, {{"a", qint64(0)}}).isEmpty());  // nothing answered yet
                c.execute(QStringLiteral("DELETE FROM t"));               // not run
                c.scalar(QStringLiteral("SELECT MAX(id) FROM t"));
            });
        };
        QCOMPARE(tripsOf(ahead), 1);
        QCOMPARE(tripsOf([&] {
                     QCOMPARE(c.scalar(count, {{"a", qint64(0)}}).toLongLong(), 1);
                     QCOMPARE(c.scalar(QStringLiteral("SELECT MAX(id) FROM t")).toLongLong(), 1);
                 }),
                 0);
        // Once: the same read again goes to the server.
        QCOMPARE(tripsOf([&] { QCOMPARE(c.scalar(count, {{"a", qint64(0)}}).toLongLong(), 1); }), 1);
        // Other values are another read.
        ahead();
        QCOMPARE(c.scalar(count, {{"a", qint64(5)}}).toLongLong(), 0);
        // A write forgets what was read ahead, a query that writes too.
        ahead();
        c.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
        QCOMPARE(c.scalar(count, {{"a", qint64(0)}}).toLongLong(), 2);
        ahead();
        QCOMPARE(c.query(QStringLiteral("WITH n AS (INSERT INTO t VALUES (7) RETURNING id) SELECT id FROM n")).size(), 1);
        QCOMPARE(c.scalar(count, {{"a", qint64(0)}}).toLongLong(), 3);
        c.execute(QStringLiteral("DELETE FROM t WHERE id = 7"));
        // Inside a transaction the reads go with BEGIN and see its writes.
        {
            engines::postgres::Transaction t(c);
            c.executeLater(QStringLiteral("INSERT INTO t VALUES (3)"));
            QCOMPARE(tripsOf(ahead), 1);
            QCOMPARE(tripsOf([&] { QCOMPARE(c.scalar(count, {{"a", qint64(0)}}).toLongLong(), 3); }), 0);
            t.rollback();
        }
        QCOMPARE(c.scalar(count, {{"a", qint64(0)}}).toLongLong(), 2);
    }

    // The reads of what a window shows next travel after COMMIT in its
    // round trip; a read that fails there is not the commit's failure.
    // A condition the writes rely on travels with them and, no longer
    // holding, stops the commit with nothing written.
    void commitCarriesReadsAndConditions_data() {
        QTest::addColumn<bool>("condition");     // what the held-back condition asks for
        QTest::addColumn<bool>("holds");         // whether it holds on the server
        QTest::addColumn<bool>("failingRead");   // a read after COMMIT that fails
        QTest::newRow("none expected and none there") << false << true << false;
        QTest::newRow("rows expected and there") << true << true << false;
        QTest::newRow("rows expected, gone") << true << false << false;
        QTest::newRow("a read after COMMIT fails") << false << true << true;
        QTest::newRow("none expected, one there") << false << false << false;
    }
    void commitCarriesReadsAndConditions() {
        QFETCH(bool, condition);
        QFETCH(bool, holds);
        QFETCH(bool, failingRead);
        testpg::Database db(*cluster);
        Connection c(db.address());
        c.execute(QStringLiteral("CREATE TABLE t (id bigint PRIMARY KEY); INSERT INTO t VALUES (1)"));
        const QString some = QStringLiteral("SELECT id FROM t WHERE id = :id");
        // "rows expected": id 1 is there, id 7 is not; "none expected": id 7
        // is not there, id 1 is.
        const qint64 asked = condition == holds ? 1 : 7;
        const QString count = QStringLiteral("SELECT COUNT(*) FROM t");
        bool changed = false;
        const int made = tripsOf([&] {
            try {
                engines::postgres::Transaction t(c);
                QVERIFY(c.expect(some, {{"id", asked}}, condition));
                c.executeLater(QStringLiteral("INSERT INTO t VALUES (2)"));
                t.commit([&] {
                    c.scalar(count);
                    if (failingRead) c.query(QStringLiteral("SELECT nothing FROM missing"));
                    c.scalar(QStringLiteral("SELECT MAX(id) FROM t"));
                });
            } catch (const core::LibraryError& e) {
                QCOMPARE(e.kind(), core::LibraryError::Changed);
                changed = true;
            }
        });
        QCOMPARE(changed, !holds);
        // BEGIN, the condition, the write, COMMIT and the reads together;
        // a condition that failed leaves a transaction to roll back.
        QCOMPARE(made, holds ? 1 : 2);
        if (holds) {
            // Answered from the commit's round trip, once; a read after a
            // failed one was not run and is read again.
            QCOMPARE(tripsOf([&] { QCOMPARE(c.scalar(count).toLongLong(), 2); }), 0);
            QCOMPARE(tripsOf([&] { QCOMPARE(c.scalar(QStringLiteral("SELECT MAX(id) FROM t")).toLongLong(), 2); }),
                     failingRead ? 1 : 0);
        }
        QCOMPARE(c.scalar(count).toLongLong(), holds ? 2 : 1);
        // Outside a transaction a condition is a plain read.
        QCOMPARE(c.expect(some, {{"id", qint64(1)}}, true), true);
        QCOMPARE(c.expect(some, {{"id", qint64(7)}}, true), false);
    }

    void refusesWhatItCannotRun() {
        testpg::Database db(*cluster);
        Connection c(db.address());
        try {
            // A query hands back one set of rows, so a second statement is refused instead of
            // having its result dropped.
            c.query(QStringLiteral("SELECT 1; SELECT 2"));
            QFAIL("two statements ran as one query");
        } catch (const LibraryError& e) {
            QVERIFY(e.message().contains(QStringLiteral("one statement")));
        }
        try {
            c.query(QStringLiteral("SELECT :missing"));
            QFAIL("a parameter without a value ran");
        } catch (const LibraryError& e) {
            // The text looked for is the parameter's own name, which tells the reader which value
            // was left out.
            QVERIFY(e.message().contains(QStringLiteral("missing")));
        }
    }

    // The server's own errors, raised with their SQLSTATE, take the kinds
    // the desk tells apart, and a Japanese first line above the server's
    // own words (a missing table or column named).
    void errorKinds_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("raised");
        QTest::addColumn<QString>("japanese");
        const QString r = QStringLiteral("raised");
        QTest::newRow("unique") << "23505" << int(LibraryError::Refused) << r << QStringLiteral("データの決まりに合わない");
        QTest::newRow("not null") << "23502" << int(LibraryError::Refused) << r << QStringLiteral("データの決まりに合わない");
        QTest::newRow("value too long") << "22001" << int(LibraryError::Refused) << r << QStringLiteral("入れられない値");
        QTest::newRow("disk full") << "53100" << int(LibraryError::Refused) << r << QStringLiteral("ディスクがいっぱいです");
        QTest::newRow("read-only") << "25006" << int(LibraryError::Refused) << r << QStringLiteral("読み取り専用です");
        QTest::newRow("no right") << "42501" << int(LibraryError::Refused) << r << QStringLiteral("この操作の権限がありません");
        QTest::newRow("lock timeout") << "55P03" << int(LibraryError::Busy)
                                      << QStringLiteral("canceling statement due to lock timeout")
                                      << QStringLiteral("他の端末が同じデータを使っている");
        QTest::newRow("serialization") << "40001" << int(LibraryError::Busy) << r << QStringLiteral("他の端末の処理と重なった");
        QTest::newRow("deadlock") << "40P01" << int(LibraryError::Busy) << r << QStringLiteral("他の端末の処理と重なった");
        QTest::newRow("no table") << "42P01" << int(LibraryError::Other)
                                  << QStringLiteral("relation \"yoyaku\" does not exist")
                                  << QStringLiteral("表「yoyaku」がありません");
        QTest::newRow("no column") << "42703" << int(LibraryError::Other)
                                   << QStringLiteral("column \"kashiflg\" does not exist")
                                   << QStringLiteral("列「kashiflg」がありません");
        QTest::newRow("statement timeout") << "57014" << int(LibraryError::Other) << r << QStringLiteral("時間内に終わらなかった");
    }
    void errorKinds() {
        QFETCH(QString, state);
        QFETCH(int, kind);
        QFETCH(QString, raised);
        QFETCH(QString, japanese);
        testpg::Database db(*cluster);
        Connection c(db.address());
        try {
            c.execute(QStringLiteral("DO $$ BEGIN RAISE EXCEPTION '%2' USING ERRCODE = '%1'; END $$")
                          .arg(state, QString(raised).replace(QLatin1Char('\''), QStringLiteral("''"))));
            QFAIL("nothing raised");
        } catch (const LibraryError& e) {
            QCOMPARE(int(e.kind()), kind);
            QCOMPARE(QString::fromLatin1(engines::postgres::unpackSqlState(e.code())), state);
            const QStringList lines = e.message().split(QLatin1Char('\n'));
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines.first().contains(japanese), qPrintable(lines.first()));
            QCOMPARE(lines.last(), raised);  // the server's own words stay for the administrator
        }
        // The connection goes on.
        QCOMPARE(c.scalar(QStringLiteral("SELECT 7")).toInt(), 7);
    }

    // A real missing table and column are named, in Japanese.
    void missingTableAndColumnNamed() {
        testpg::Database db(*cluster);
        Connection c(db.address());
        c.execute(QStringLiteral("CREATE TABLE yoyaku (Book_ID bigint)"));
        const QString sqls[] = {QStringLiteral("SELECT * FROM kashibo"), QStringLiteral("SELECT Name_ID FROM yoyaku")};
        const QString named[] = {QStringLiteral("表「kashibo」"), QStringLiteral("列「name_id」")};
        for (int i = 0; i < 2; ++i) {
            try {
                c.query(sqls[i]);
                QFAIL("a missing name was found");
            } catch (const LibraryError& e) {
                QVERIFY2(e.message().section(QLatin1Char('\n'), 0, 0).contains(named[i]), qPrintable(e.message()));
            }
        }
    }

    // Another desk holding the row past the busy timeout is "busy", soon.
    void lockWaitIsBusy() {
        testpg::Database db(*cluster);
        Connection a(db.address());
        a.execute(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, v int); INSERT INTO t VALUES (1, 0)"));
        Timeouts quick;
        quick.busyMs = 300;
        Connection b(db.address(), quick);
        // The row lock lasts as long as its transaction. Without one it would be gone as soon as
        // the SELECT ended, and `b` would have nothing to wait for.
        engines::postgres::Transaction holding(a);
        a.execute(QStringLiteral("SELECT * FROM t WHERE id=1 FOR UPDATE"));
        QElapsedTimer timer;
        timer.start();
        try {
            // Declared inside the try, so it is gone before the catch block runs and `b` is out of
            // the failed transaction when it is used again below.
            engines::postgres::Transaction t(b);
            b.execute(QStringLiteral("UPDATE t SET v=1 WHERE id=1"));
            QFAIL("the update went through a held row lock");
        } catch (const LibraryError& e) {
            QVERIFY(e.isBusy());
        }
        // Ten times the 300 ms allowed, which leaves room for a slow machine and still shows that
        // the wait was cut short.
        QVERIFY(timer.elapsed() < 3000);
        // Releases the row, after which the same update from `b` changes its one row.
        holding.rollback();
        QCOMPARE(b.execute(QStringLiteral("UPDATE t SET v=1 WHERE id=1")), 1);
    }

    void statementTimeoutEndsAHang() {
        testpg::Database db(*cluster);
        Timeouts t;
        t.statementMs = 300;
        Connection c(db.address(), t);
        QElapsedTimer timer;
        timer.start();
        try {
            // Would sleep for 5 seconds against a limit of 300 ms; the bound of 3 seconds below
            // lies between the two.
            c.query(QStringLiteral("SELECT pg_sleep(5)"));
            QFAIL("the statement ran past its timeout");
        } catch (const LibraryError& e) {
            QCOMPARE(engines::postgres::unpackSqlState(e.code()), QByteArray("57014"));
        }
        QVERIFY(timer.elapsed() < 3000);
        QCOMPARE(c.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    }

    // A serialization failure rolls back and runs the body again; what the
    // failed attempt wrote is gone. Other failures are not retried.
    void retriesSerializationFailures() {
        testpg::Database db(*cluster);
        Connection c(db.address());
        c.execute(QStringLiteral("CREATE TABLE t (attempt int)"));
        int attempts = 0;
        // The body may run several times, so whatever it does outside the database has to bear
        // repeating. `attempts` is such a thing: a rollback does not reset it, which is why it can
        // count the runs.
        engines::postgres::inTransaction(c, Connection::Isolation::Serializable, [&] {
            ++attempts;
            c.execute(QStringLiteral("INSERT INTO t VALUES (:a)"), {{"a", attempts}});
            // Runs 1 and 2 insert their number and then fail; run 3 inserts 3 and commits.
            if (attempts < 3)
                c.execute(QStringLiteral("DO $$ BEGIN RAISE EXCEPTION 'conflict' USING ERRCODE = '40001'; END $$"));
        });
        QCOMPARE(attempts, 3);
        // Had the failed runs left their writes behind, there would be three rows here.
        QCOMPARE(c.query(QStringLiteral("SELECT attempt FROM t")).size(), 1);
        QCOMPARE(c.scalar(QStringLiteral("SELECT attempt FROM t")).toInt(), 3);

        attempts = 0;
        try {
            // 23505 would come again on every try, so the error goes straight to the caller: one
            // run, no row with 99, no transaction left open.
            engines::postgres::inTransaction(c, Connection::Isolation::Serializable, [&] {
                ++attempts;
                c.execute(QStringLiteral("INSERT INTO t VALUES (99)"));
                c.execute(QStringLiteral("DO $$ BEGIN RAISE EXCEPTION 'bad' USING ERRCODE = '23505'; END $$"));
            });
            QFAIL("a refusal was swallowed");
        } catch (const LibraryError& e) {
            QCOMPARE(e.kind(), LibraryError::Refused);
        }
        QCOMPARE(attempts, 1);
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t WHERE attempt=99")).toInt(), 0);
        QVERIFY(!c.inTransaction());
    }

    // A server that restarts between two actions: the next action connects
    // again and runs. One that restarts inside a transaction: the
    // transaction's next statement fails with the Japanese first line,
    // nothing of it is written, and the action after it works. A stopped
    // server: the desk says it cannot connect, and works once it is back.
    void reconnectsAfterRestart() {
        // The steps are in a helper so that an error escaping from one of them becomes a failure
        // with its message. The helper is declared under plain `private`, where QtTest does not
        // take it for a test.
        try {
            reconnects();
        } catch (const LibraryError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

private:
    void reconnects() {
        // Restarting or halting the shared cluster would disturb the other tests, so this one has
        // its own.
        testpg::Cluster own(true);
        QVERIFY2(own.ok(), qPrintable(own.error()));
        testpg::Database db(own);
        Connection c(db.address());
        c.execute(QStringLiteral("CREATE TABLE t (v int)"));
        QVERIFY(own.control(QStringLiteral("restart")));
        // No transaction is open, so nothing is lost by connecting again and running the statement
        // there. The row count further down also shows that it was written once.
        QCOMPARE(c.execute(QStringLiteral("INSERT INTO t VALUES (1)")), 1);
        QCOMPARE(c.reconnects(), 1);

        {
            // Inside a transaction the same repair would be wrong: the new connection knows
            // nothing of the insert of 2, and going on with 3 would store half of the work.
            engines::postgres::Transaction t(c);
            c.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
            QVERIFY(own.control(QStringLiteral("restart")));
            try {
                c.execute(QStringLiteral("INSERT INTO t VALUES (3)"));
                // Reached if the insert did not fail; then the commit is the last place where the
                // loss can show.
                t.commit();
                QFAIL("a transaction went on over a lost connection");
            } catch (const LibraryError& e) {
                // Not Busy, so the caller does not take it for a lock that will soon be free.
                QCOMPARE(e.kind(), LibraryError::Other);
                QVERIFY2(e.message().startsWith(engines::postgres::connectionLostLine()), qPrintable(e.message()));
            }
        }
        // `t` ended at the brace above, with its connection already gone, and must still leave `c`
        // ready for new work. Of the values 1, 2 and 3 the table holds just the first.
        QVERIFY(!c.inTransaction());
        QCOMPARE(c.query(QStringLiteral("SELECT v FROM t ORDER BY v")).size(), 1);

        QVERIFY(own.control(QStringLiteral("halt")));
        try {
            c.query(QStringLiteral("SELECT 1"));
            QFAIL("a stopped server answered");
        } catch (const LibraryError& e) {
            // The first call after the halt may notice the broken connection or already fail to
            // make a new one, so either line will do. By the second call there is no connection
            // left to lose, and it must say that it cannot connect.
            QVERIFY2(e.message().startsWith(engines::postgres::connectionLostLine()) ||
                         e.message().startsWith(engines::postgres::cannotConnectLine()),
                     qPrintable(e.message()));
        }
        try {
            c.query(QStringLiteral("SELECT 1"));
            QFAIL("a stopped server answered");
        } catch (const LibraryError& e) {
            QVERIFY2(e.message().startsWith(engines::postgres::cannotConnectLine()), qPrintable(e.message()));
        }
        QVERIFY(own.control(QStringLiteral("resume")));
        // The same Connection object works again without being rebuilt, and the row written before
        // the halt is still there.
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
    }

private slots:
    // `pgpass` in the working folder is the password file only when no
    // one but its owner may read it, and PGPASSFILE wins over it.
    void workFolderPassFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pgpass"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("*:*:*:*:secret\n");
        // Closed first, so the content is on disk before the rights are changed and the file is
        // judged.
        f.close();
        engines::postgres::ServerAddress a;
        // Readable by group and others: the file is passed over, the result is empty and the
        // address stays as it was. libpq likewise ignores a password file that others can read.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QCOMPARE(engines::postgres::applyWorkFolderPassFile(a, dir.path()), QString());
        QVERIFY(a.passFile.isEmpty());
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        // With the rights cut down to the owner the same file is taken; its path is both returned
        // and set in the address.
        QCOMPARE(engines::postgres::applyWorkFolderPassFile(a, dir.path()), file);
        QCOMPARE(a.passFile, file);
        // A fresh address, because `a` already has its password file. The rights are still the
        // accepted ones, so the environment variable alone can be the reason for the empty result.
        engines::postgres::ServerAddress b;
        qputenv("PGPASSFILE", "/elsewhere/pgpass");
        QCOMPARE(engines::postgres::applyWorkFolderPassFile(b, dir.path()), QString());
        // The variable belongs to the whole process and would otherwise stay set for whatever runs
        // after this.
        qunsetenv("PGPASSFILE");
        QVERIFY(!b.describe().contains(QStringLiteral("secret")));
    }
};

QTEST_GUILESS_MAIN(TestPgConnection)
#include "tst_pgConnection.moc"
