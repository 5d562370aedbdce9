// kivo-library against a real server: the demo library moved and checked,
// a second move refused, a bad value moving nothing, a broken invariant
// found, the catalogue refreshed from a file without touching the
// circulation state, and an older library (a file or a server database)
// found by check, naming what it lacks, and mended by upgrade.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "engines/postgres/PgConnection.h"
#include "engines/postgres/PgSchema.h"
#include "store/Sql.h"
#include "support/PgTestServer.h"

namespace pg = engines::postgres;

namespace {

// Runs the built kivo-library command as a child process and judges it by its exit code, its
// printed lines and what the databases hold afterwards. One server cluster and one demo library
// file are made before the tests and shared by them; a test that needs the server takes a database
// of its own from the cluster, and a test that alters a library file works on a copy. A server
// test starts from an empty database, so a move has to fill it before check, upgrade,
// refresh-catalogue or back-up has a library to work on.
QString tool(const QString& name) { return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/") + name; }

// The code stays -1 unless the process ended normally, so a crash, a time-out or a program that
// did not start can never pass for one of the exit codes the tests expect (0, 1 or 3).
struct Run {
    int code = -1;
    QString out, err;
};

// Blocks until the command ends, for at most two minutes. With no working folder given, the child
// inherits the one of the test program; the log test passes a folder to see what is written there.
Run run(const QStringList& args, const QString& workingFolder = QString()) {
    QProcess p;
    if (!workingFolder.isEmpty()) p.setWorkingDirectory(workingFolder);
    p.start(tool(QStringLiteral("kivo-library")), args);
    Run r;
    // False for a program that could not be started as well as for one still running after 120
    // seconds. The caller then gets -1 and empty texts, and the QProcess destructor kills what
    // still runs.
    if (!p.waitForFinished(120000)) return r;
    // After a crash the number from exitCode() means nothing, so it is replaced by -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace

// The fixture's members outlive the single tests. The databases are locals of the test functions,
// so they are gone before the cluster they belong to.
class TestKivoLibrary : public QObject {
    Q_OBJECT
    std::unique_ptr<testpg::Cluster> cluster;
    // The folder is deleted with the fixture, and the shared library file with it.
    QTemporaryDir demo;
    // Path of the demo library, set by initTestCase. Later tests compare against it or copy it, so
    // writing to it would change what the other tests start from.
    QString file;

private slots:
    // If a check fails here Qt Test runs none of the test functions, so they may take the cluster
    // and the demo file for granted.
    void initTestCase() {
        cluster = std::make_unique<testpg::Cluster>();
        QVERIFY2(cluster->ok(), qPrintable(cluster->error()));
        QProcess make;
        make.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        make.start(tool(QStringLiteral("make_demo")), {demo.filePath(QStringLiteral("demo"))});
        QVERIFY(make.waitForFinished(120000));
        QCOMPARE(make.exitCode(), 0);
        file = demo.filePath(QStringLiteral("demo/data/KivoData.db3"));
        QVERIFY(QFile::exists(file));
    }

    // The steps build on one another in one database: move, compare, probe the numbering, check,
    // refuse a second move. The step that breaks an invariant comes last because the library no
    // longer passes check after it.
    void moveThenCheck() {
        testpg::Database db(*cluster);
        const Run moved = run({QStringLiteral("move"), file, db.conninfo()});
        QVERIFY2(moved.code == 0, qPrintable(moved.out + moved.err));
        QVERIFY(moved.out.contains(QStringLiteral("invariant breaks: 0")));

        // The moved tables are read directly from both sides, so the comparison does not rest on
        // what the command says about itself.
        store::Connection f;
        f.setDatabase(file);
        pg::Connection s(db.address());
        for (const pg::PgTable& t : pg::schema::tables()) {
            // A table the file lacks (the desk's own records of an older
            // file) arrives empty.
            const qint64 n =
                f.hasTable(t.name) ? f.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t.name).toLongLong() : 0;
            QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t.name).toLongLong(), n);
            // The second arg() fills both places of %2, so a table Book with 12 rows must be
            // reported as "Book: 12 / 12".
            QVERIFY2(moved.out.contains(QStringLiteral("%1: %2 / %2").arg(t.name).arg(n)), qPrintable(t.name));
        }
        // Without an open loan in the demo file the comparison below would say nothing about open
        // ledger rows.
        QVERIFY(f.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1'")).toLongLong() > 0);
        // Every ledger row and reservation arrives with its values.
        auto ledger = [](auto& c) {
            // Dates go through asDate and are written as ISO text, so a date compares equal
            // however each side stores it. The query orders by AutoID, which makes the two lists
            // line up row by row.
            QStringList rows;
            for (const store::Row& r : c.query(QStringLiteral(
                     "SELECT AutoID, BOOK_ID, NAME_ID, henkyakuyotei, kashiFlg, kashidashibi, henkyakubi FROM kashibo ORDER BY AutoID")))
                rows << QStringList{r.text(0), r.text(1), r.text(2), store::Row::asDate(r.value(3)).toString(Qt::ISODate), r.text(4),
                                    store::Row::asDate(r.value(5)).toString(Qt::ISODate), store::Row::asDate(r.value(6)).toString(Qt::ISODate)}
                            .join(QLatin1Char('|'));
            return rows;
        };
        QCOMPARE(ledger(s), ledger(f));
        // Ordered by book and then by reservation number, as one book can have several
        // reservations. The time is compared to the second, because Qt::ISODate writes no
        // milliseconds.
        auto reservations = [](auto& c) {
            QStringList rows;
            for (const store::Row& r : c.query(QStringLiteral(
                     "SELECT Book_ID, yoyaku_No, Name_ID, ISBN_ID, yoyakuDTime FROM yoyaku ORDER BY Book_ID, yoyaku_No")))
                rows << QStringList{r.text(0), r.text(1), r.text(2), r.text(3), store::Row::asDateTime(r.value(4)).toString(Qt::ISODate)}.join(QLatin1Char('|'));
            return rows;
        };
        QCOMPARE(reservations(s), reservations(f));
        // The server numbers the next ledger row after the moved ones.
        s.execute(QStringLiteral("INSERT INTO kashibo (BOOK_ID, kashiFlg) VALUES (0, '')"));
        // If the highest moved AutoID is 250, the new row must get 251. A counter left at its
        // start would hand out numbers that moved rows already have.
        QCOMPARE(s.scalar(QStringLiteral("SELECT MAX(AutoID) FROM kashibo")).toLongLong(),
                 f.scalar(QStringLiteral("SELECT MAX(AutoID) FROM kashibo")).toLongLong() + 1);
        // The probe row is taken out again so that check sees the library just as it was moved.
        s.execute(QStringLiteral("DELETE FROM kashibo WHERE BOOK_ID=0"));

        const Run checked = run({QStringLiteral("check"), db.conninfo()});
        QCOMPARE(checked.code, 0);
        QVERIFY(checked.out.contains(QStringLiteral("invariant breaks: 0")));
        QCOMPARE(run({QStringLiteral("check"), file}).code, 0);

        // A database that holds a library is refused, and left as it was.
        const Run again = run({QStringLiteral("move"), file, db.conninfo()});
        // Code 1 means the command refused or failed; check uses 3 for a library it could read but
        // found wanting.
        QCOMPARE(again.code, 1);
        QVERIFY(again.err.contains(QStringLiteral("すでに図書館の表があります")));
        QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM Book")).toLongLong(),
                 f.scalar(QStringLiteral("SELECT COUNT(*) FROM Book")).toLongLong());

        // A flag out of step with the ledger is a break.
        s.execute(QStringLiteral("UPDATE Book SET kashidashiF=1 WHERE BOOK_ID = (SELECT MIN(BOOK_ID) FROM Book"
                                 " WHERE NOT EXISTS (SELECT 1 FROM kashibo k WHERE k.BOOK_ID=Book.BOOK_ID AND k.kashiFlg='1'))"));
        // The update set the flag of a single book that has no open ledger row, so exactly one
        // break is expected, under the rule that ties the flag to the ledger.
        const Run broken = run({QStringLiteral("check"), db.conninfo()});
        QCOMPARE(broken.code, 3);
        QVERIFY(broken.out.contains(QStringLiteral("Book.kashidashiF true exactly while an open ledger row exists")));
        QVERIFY(broken.out.contains(QStringLiteral("invariant breaks: 1")));
    }

    // One value the server cannot take: nothing is moved, the value is named.
    void badValueMovesNothing() {
        // Works on a copy, since the bad value would otherwise spoil the demo file for the tests
        // that follow.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("KivoData.db3"));
        QVERIFY(QFile::copy(file, copy));
        {
            // The block ends this connection before the command opens the same file.
            store::Connection c;
            c.setDatabase(copy);
            c.execute(QStringLiteral("UPDATE kashibo SET kashidashibi='いつか' WHERE AutoID=(SELECT MAX(AutoID) FROM kashibo)"));
        }
        testpg::Database db(*cluster);
        const Run moved = run({QStringLiteral("move"), copy, db.conninfo()});
        QCOMPARE(moved.code, 1);
        QVERIFY2(moved.err.contains(QStringLiteral("kashidashibi")) && moved.err.contains(QStringLiteral("いつか")),
                 qPrintable(moved.err));
        pg::Connection s(db.address());
        // Finding no library at all, rather than a shorter ledger, shows that the tables which
        // could have been moved were not left behind either.
        QVERIFY(!pg::schema::holdsLibrary(s));
        // A library file that does not exist fails with the same code, here against the database
        // that is still empty.
        QCOMPARE(run({QStringLiteral("move"), QStringLiteral("/nonexistent/KivoData.db3"), db.conninfo()}).code, 1);
    }

    // A changed title, a new book and a book on loan whose catalogue copy
    // says it is in: titles follow the file, the flags and counts stay the
    // server's, the ledger and reservations are untouched.
    void refreshCatalogue() {
        testpg::Database db(*cluster);
        QCOMPARE(run({QStringLiteral("move"), file, db.conninfo()}).code, 0);
        pg::Connection s(db.address());
        // The server's own state is read first, since it is what the refresh must keep. The book
        // on loan leads to its borrower through the open ledger row.
        const qint64 onLoan = s.scalar(QStringLiteral("SELECT MIN(BOOK_ID) FROM Book WHERE kashidashiF=1")).toLongLong();
        const QString borrower = s.scalar(QStringLiteral("SELECT NAME_ID FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=:b"),
                                          {{"b", onLoan}}).toString();
        const qint64 loans = s.scalar(QStringLiteral("SELECT mihenkyakuSU FROM Name WHERE NAME_ID=:n"), {{"n", borrower}}).toLongLong();
        // The file will claim zero loans for this borrower, so only a count above zero can show
        // that the server's number was kept.
        QVERIFY(loans > 0);
        // Chosen among the books that are in, so it can never be the same book as onLoan.
        const qint64 retitled = s.scalar(QStringLiteral("SELECT MIN(BOOK_ID) FROM Book WHERE kashidashiF=0")).toLongLong();
        // One above the highest number cannot meet an existing book, so the refresh has to add it.
        const qint64 newBook = s.scalar(QStringLiteral("SELECT MAX(BOOK_ID) FROM Book")).toLongLong() + 1;
        const qint64 ledgerRows = s.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo")).toLongLong();
        const qint64 reservationRows = s.scalar(QStringLiteral("SELECT COUNT(*) FROM yoyaku")).toLongLong();

        QTemporaryDir dir;
        const QString catalogue = dir.filePath(QStringLiteral("KivoData.db3"));
        QVERIFY(QFile::copy(file, catalogue));
        {
            store::Connection c;
            c.setDatabase(catalogue);
            c.execute(QStringLiteral("UPDATE Book SET syomei2='新しい書名' WHERE BOOK_ID=:b"), {{"b", retitled}});
            // Both flags are set against the server's, and the title is changed as well: the title
            // must arrive while the flags must not.
            c.execute(QStringLiteral("UPDATE Book SET kashidashiF=0, yoyakuF=1, syomei2='貸出中の本の新しい書名' WHERE BOOK_ID=:b"),
                      {{"b", onLoan}});
            c.execute(QStringLiteral("UPDATE Name SET mihenkyakuSU=0, NAME='名前変更' WHERE NAME_ID=:n"), {{"n", borrower}});
            c.execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF, yoyakuF, tourokubi)"
                                     " VALUES (:b, '新着の本', '9784000000000', 1, 1, '2025-04-01')"),
                      {{"b", newBook}});
            // With the file's ledger and reservations emptied, a refresh that copied those tables
            // too would show at once in the row counts below.
            c.execute(QStringLiteral("DELETE FROM kashibo; DELETE FROM yoyaku"));
        }
        const Run r = run({QStringLiteral("refresh-catalogue"), catalogue, db.conninfo()});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QStringLiteral("追加 Book BOOK_ID=%1").arg(newBook)), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("変更 Book BOOK_ID=%1: syomei2").arg(retitled)), qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("「新しい書名」")));
        // One addition is the new book; the two changes are the retitled book and the book on
        // loan, whose title changed too.
        QVERIFY(r.out.contains(QStringLiteral("Book: 追加 1, 変更 2")));
        QVERIFY(r.out.contains(QStringLiteral("invariant breaks: 0")));

        auto book = [&](qint64 id) {
            // Reads the row anew at each call. first() needs a row to be there, so the id must
            // exist on the server.
            return s.query(QStringLiteral("SELECT * FROM Book WHERE BOOK_ID=:b"), {{"b", id}}).first();
        };
        QCOMPARE(book(retitled).text("syomei2"), QStringLiteral("新しい書名"));
        QCOMPARE(book(onLoan).text("syomei2"), QStringLiteral("貸出中の本の新しい書名"));
        QCOMPARE(book(onLoan).integer("kashidashiF"), 1);
        QCOMPARE(book(onLoan).integer("yoyakuF"), 0);
        QCOMPARE(book(newBook).text("syomei2"), QStringLiteral("新着の本"));
        // The file has 1 in both flags of the new book, but the server holds no loan or
        // reservation for it, so they must arrive as 0 or the invariants would break.
        QCOMPARE(book(newBook).integer("kashidashiF"), 0);
        QCOMPARE(book(newBook).integer("yoyakuF"), 0);
        QCOMPARE(book(newBook).date("tourokubi"), QDate(2025, 4, 1));
        const store::Row user = s.query(QStringLiteral("SELECT * FROM Name WHERE NAME_ID=:n"), {{"n", borrower}}).first();
        QCOMPARE(user.integer("mihenkyakuSU"), loans);
        QCOMPARE(user.text("NAME"), QStringLiteral("名前変更"));
        QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo")).toLongLong(), ledgerRows);
        QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM yoyaku")).toLongLong(), reservationRows);

        // The same file again changes nothing.
        const Run again = run({QStringLiteral("refresh-catalogue"), catalogue, db.conninfo()});
        // The flags in the file still differ from the server's, so a count of no changes also
        // shows that such differences are not reported as changes.
        QCOMPARE(again.code, 0);
        QVERIFY2(again.out.contains(QStringLiteral("Book: 追加 0, 変更 0")), qPrintable(again.out));
    }

    // back-up of a library on the server (pg_dump) put back into a fresh
    // database with pg_restore, as the administration guide says: every
    // table holds the same rows, and the ledger numbers on after them.
    void olderLibraryIsFoundAndUpgraded_data() {
        QTest::addColumn<bool>("server");
        // What the older layout lacks, as statements that read alike on
        // both; and the lines check names.
        QTest::addColumn<QString>("takenAway");
        // Each line must occur somewhere in the output of check; the list need not name everything
        // that was taken away.
        QTest::addColumn<QStringList>("named");
        // The index goes first because SQLite refuses to drop a column that an index still uses,
        // and IF EXISTS lets the same text run where there is no such index. Deleting the versions
        // above 1 leaves a library that calls itself version 1, as the last expected line says.
        const QString columns = QStringLiteral(
            "DROP INDEX IF EXISTS ISBN_ID; ALTER TABLE kashibo DROP COLUMN ISBN_ID; ALTER TABLE yoyaku DROP COLUMN Memo;"
            " DROP TABLE AccessCode; DELETE FROM SchemaVersion WHERE version > 1");
        const QStringList named{QStringLiteral("列がありません: kashibo.ISBN_ID"), QStringLiteral("列がありません: yoyaku.Memo"),
                                QStringLiteral("表がありません: AccessCode"), QStringLiteral("図書館の表の版 1 はこの机の版")};
        QTest::newRow("server library without columns") << true << columns << named;
        QTest::newRow("file without columns") << false << columns << named;
        // With the SchemaVersion table gone there is no version to read, and check must report
        // version 0.
        QTest::newRow("server library of the first move")
            << true << QStringLiteral("DROP TABLE enchou; DROP TABLE tokusoku; DROP TABLE AccessCode; DROP TABLE SchemaVersion")
            << QStringList{QStringLiteral("表がありません: enchou"), QStringLiteral("表がありません: tokusoku"),
                           QStringLiteral("図書館の表の版 0 はこの机の版")};
        QTest::newRow("file without version")
            << false << QStringLiteral("DROP TABLE tokusoku; DROP TABLE SchemaVersion")
            << QStringList{QStringLiteral("表がありません: tokusoku"), QStringLiteral("図書館の表の版 0 はこの机の版")};
    }

    void olderLibraryIsFoundAndUpgraded() {
        QFETCH(bool, server);
        QFETCH(QString, takenAway);
        QFETCH(QStringList, named);
        testpg::Database db(*cluster);
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("KivoData.db3"));
        QVERIFY(QFile::copy(file, copy));
        QString target = copy;
        // A server library is made by a full move and then cut down; a file is cut down in the
        // copy. Either way target is what the commands are given from here on.
        if (server) {
            const Run moved = run({QStringLiteral("move"), file, db.conninfo()});
            QVERIFY2(moved.code == 0, qPrintable(moved.out + moved.err));
            pg::Connection(db.address()).execute(takenAway);
            target = db.conninfo();
        } else {
            store::Connection f;
            f.setDatabase(copy);
            f.open();
            f.execute(takenAway);
        }
        // Counted after the tables were cut down and before upgrade runs, so it is the number of
        // ledger rows that upgrade found.
        const qint64 loans = [&] {
            if (server) return pg::Connection(db.address()).scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo")).toLongLong();
            store::Connection f;
            f.setDatabase(copy);
            f.open();
            return f.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo")).toLongLong();
        }();

        // A layout that lacks something gives the same code 3 as a broken invariant.
        const Run found = run({QStringLiteral("check"), target});
        QCOMPARE(found.code, 3);
        for (const QString& line : named) QVERIFY2(found.out.contains(line), qPrintable(line + QStringLiteral("\n") + found.out));

        const Run upgraded = run({QStringLiteral("upgrade"), target});
        QVERIFY2(upgraded.code == 0, qPrintable(upgraded.out + upgraded.err));
        QVERIFY2(upgraded.out.contains(QStringLiteral("に更新しました")), qPrintable(upgraded.out));
        const Run again = run({QStringLiteral("check"), target});
        QVERIFY2(again.code == 0, qPrintable(again.out + again.err));
        QVERIFY(again.out.contains(QStringLiteral("invariant breaks: 0")));
        // A second upgrade must succeed and say that the version is already there, so running it
        // twice does no harm.
        const Run twice = run({QStringLiteral("upgrade"), target});
        QCOMPARE(twice.code, 0);
        QVERIFY2(twice.out.contains(QStringLiteral("すでに版")), qPrintable(twice.out));
        if (server)
            QCOMPARE(pg::Connection(db.address()).scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo")).toLongLong(), loans);
    }

    void serverBackUpRestores() {
        testpg::Database from(*cluster);
        QCOMPARE(run({QStringLiteral("move"), file, from.conninfo()}).code, 0);
        QTemporaryDir folder;
        // This folder does not exist yet, so back-up has to create it.
        const QString into = folder.filePath(QStringLiteral("copies"));
        const Run backedUp = run({QStringLiteral("back-up"), from.conninfo(), into});
        QVERIFY2(backedUp.code == 0, qPrintable(backedUp.out + backedUp.err));
        const QStringList dumps = QDir(into).entryList({QStringLiteral("KivoData-*.dump")}, QDir::Files);
        QCOMPARE(dumps.size(), 1);
        QCOMPARE(QDir(into).entryList(QDir::Files), dumps);  // no temporary name left
        const QString dump = QDir(into).filePath(dumps.first());
        QVERIFY(backedUp.out.contains(dump));
        // Masks out the read and write rights of other users and expects none left: the dump holds
        // the whole library, borrowers included.
        QCOMPARE(QFileInfo(dump).permissions() & (QFile::ReadOther | QFile::WriteOther), QFileDevice::Permissions());

        testpg::Database to(*cluster);
        QProcess restore;
        // pg_restore is looked up on the PATH. With --no-owner the objects belong to the role that
        // restores them, so the roles of the first database are not needed.
        restore.start(QStringLiteral("pg_restore"),
                      {QStringLiteral("--no-owner"), QStringLiteral("--dbname=") + to.conninfo(), dump});
        QVERIFY(restore.waitForFinished(120000));
        QVERIFY2(restore.exitStatus() == QProcess::NormalExit && restore.exitCode() == 0,
                 restore.readAllStandardError().constData());

        pg::Connection a(from.address());
        pg::Connection b(to.address());
        // NULL is written as a word so that it differs from an empty text. The lines are sorted
        // because a SELECT without ORDER BY promises no order.
        auto rows = [](pg::Connection& c, const QString& table) {
            QStringList out;
            for (const store::Row& r : c.query(QStringLiteral("SELECT * FROM ") + table)) {
                QStringList values;
                for (int i = 0; i < r.size(); ++i) values << (r.value(i).isNull() ? QStringLiteral("NULL") : r.text(i));
                out << values.join(QLatin1Char('|'));
            }
            out.sort();
            return out;
        };
        qint64 ledgerRows = 0;
        for (const pg::PgTable& t : pg::schema::tables()) {
            const QStringList original = rows(a, t.name);
            QCOMPARE(rows(b, t.name), original);
            if (t.name.compare(QLatin1String("kashibo"), Qt::CaseInsensitive) == 0) ledgerRows = original.size();
        }
        // Two empty ledgers would compare equal as well, so the comparison counts only if there
        // were rows.
        QVERIFY(ledgerRows > 0);
        QVERIFY(pg::schema::holdsLibrary(b));
        // The restored server numbers the next ledger row after the others.
        b.execute(QStringLiteral("INSERT INTO kashibo (BOOK_ID, kashiFlg) VALUES (0, '')"));
        QCOMPARE(b.scalar(QStringLiteral("SELECT MAX(AutoID) FROM kashibo")).toLongLong(),
                 a.scalar(QStringLiteral("SELECT MAX(AutoID) FROM kashibo")).toLongLong() + 1);

        // A server that does not answer: a failure, and no copy under any name.
        QTemporaryDir empty;
        // A host that begins with a slash is a socket folder to libpq; as this one does not exist,
        // connecting fails without any network.
        const Run refused = run({QStringLiteral("back-up"), QStringLiteral("host=/nonexistent dbname=none"), empty.path()});
        QCOMPARE(refused.code, 1);
        QVERIFY(refused.err.contains(QStringLiteral("pg_dump")));
        QCOMPARE(QDir(empty.path()).entryList(QDir::Files), QStringList());
    }

    // A text holding a NUL would reach the server cut at the NUL: move and
    // refresh-catalogue refuse it, naming the table, the row and the
    // column, and change nothing.
    void nulTextRefused_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("move") << QStringLiteral("move");
        QTest::newRow("refresh-catalogue") << QStringLiteral("refresh-catalogue");
    }
    void nulTextRefused() {
        QFETCH(QString, command);
        testpg::Database db(*cluster);
        // refresh-catalogue needs a library on the server to work on, while move needs a database
        // without one.
        if (command == QLatin1String("refresh-catalogue")) QCOMPARE(run({QStringLiteral("move"), file, db.conninfo()}).code, 0);
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("KivoData.db3"));
        QVERIFY(QFile::copy(file, copy));
        qint64 book = 0;
        {
            store::Connection c;
            c.setDatabase(copy);
            book = c.scalar(QStringLiteral("SELECT MIN(BOOK_ID) FROM Book")).toLongLong();
            // The NUL stands between two halves of a title and is bound as a value, not written
            // into the SQL text. A cut title would still look like a proper one, はらぺこ, and nobody
            // would notice the loss.
            c.execute(QStringLiteral("UPDATE Book SET syomei2=:t WHERE BOOK_ID=:b"),
                      {{"t", QStringLiteral("はらぺこ") + QChar(0) + QStringLiteral("あおむし")}, {"b", book}});
        }
        // The server's title before the refused refresh. It stays empty for move, where the server
        // has no Book table to ask.
        QString before;
        if (command != QLatin1String("move")) {
            pg::Connection s(db.address());
            before = s.scalar(QStringLiteral("SELECT syomei2 FROM Book WHERE BOOK_ID=:b"), {{"b", book}}).toString();
        }
        const Run r = run({command, copy, db.conninfo()});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Book (BOOK_ID=%1) の syomei2").arg(book)) && r.err.contains(QStringLiteral("NUL")),
                 qPrintable(r.err));
        QVERIFY(!r.out.contains(QStringLiteral("移動しました")));
        pg::Connection s(db.address());
        if (command == QLatin1String("move")) {
            QVERIFY(!pg::schema::holdsLibrary(s));
        } else {
            QCOMPARE(s.scalar(QStringLiteral("SELECT syomei2 FROM Book WHERE BOOK_ID=:b"), {{"b", book}}).toString(), before);
            // Run again to show that the first refusal left nothing behind that would let the row
            // through or report it as changed.
            const Run again = run({command, copy, db.conninfo()});
            QCOMPARE(again.code, 1);  // refused every time, never "changed"
            QVERIFY(!again.out.contains(QStringLiteral("変更 Book BOOK_ID=%1").arg(book)));
        }
    }

    // The log goes beside the library file a command names, or to standard
    // error for a command on the server alone; never into the folder the
    // command runs from. A password in CONNINFO is warned about.
    void logsBesideTheLibraryOrToStandardError() {
        // Separate folders for the working directory and the library, so that the place of the log
        // tells which of them the command chose.
        QTemporaryDir here, library;
        const QString copy = library.filePath(QStringLiteral("KivoData.db3"));
        QVERIFY(QFile::copy(file, copy));
        // A server that cannot be reached is enough here: the command fails with 1, but the log
        // must have found its place by then.
        const QString nowhere = QStringLiteral("host=/nonexistent/kivo dbname=none");
        const Run moved = run({QStringLiteral("move"), copy, nowhere}, here.path());
        QCOMPARE(moved.code, 1);
        QVERIFY(QFile::exists(library.filePath(QStringLiteral("kivodesk.log"))));
        QVERIFY(!QFile::exists(QDir(here.path()).filePath(QStringLiteral("kivodesk.log"))));

        const Run checked = run({QStringLiteral("check"), nowhere + QStringLiteral(" password=Hidden99")}, here.path());
        QCOMPARE(checked.code, 1);
        QVERIFY2(checked.err.contains(QStringLiteral("[server]")), qPrintable(checked.err));
        QVERIFY(checked.err.contains(QStringLiteral("警告: 接続文字列にパスワードが書かれています")));
        // The warning may say that a password is there, but neither it nor the log lines on
        // standard error may repeat it.
        QVERIFY(!checked.err.contains(QStringLiteral("Hidden99")));
        QVERIFY(!QFile::exists(QDir(here.path()).filePath(QStringLiteral("kivodesk.log"))));
        const Run plain = run({QStringLiteral("check"), nowhere}, here.path());
        QVERIFY(!plain.err.contains(QStringLiteral("警告")));
    }

    // back-up by a role that may not read the library says which right it
    // lacks, not "Unknown error".
    void backUpNamesTheMissingRight() {
        testpg::Database db(*cluster);
        QCOMPARE(run({QStringLiteral("move"), file, db.conninfo()}).code, 0);
        // Roles belong to the whole cluster and not to one database, so the end of the database
        // name is added to keep this one from meeting another.
        const QString role = QStringLiteral("kivo_nobody_") + db.name().right(8);
        pg::Connection admin(db.address());
        admin.execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
        QTemporaryDir folder;
        // Only the user in the connection string is exchanged. The new role may log in but has
        // been granted no right to the tables.
        const Run r = run({QStringLiteral("back-up"), db.conninfo().replace(QStringLiteral("user=postgres"),
                                                                            QStringLiteral("user=") + role),
                           folder.path()});
        // Removed before the checks, because a failing QCOMPARE returns from the function at once
        // and would leave the role in the cluster. DROP OWNED goes first, as a role that still
        // owns or has been granted something cannot be dropped.
        admin.execute(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("を読む権限")) && !r.err.contains(QStringLiteral("Unknown error")),
                 qPrintable(r.err));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }
};

// Starts a QCoreApplication without a window system. tool() needs that object to find the folder
// of the program, so it can be called from the tests but not before main.
QTEST_GUILESS_MAIN(TestKivoLibrary)
#include "tst_kivoLibrary.moc"
