// kivo-library, run as an administrator runs it: back-up then restore
// gives the same rows; a damaged backup is never put back; reset-code sets
// the library's master code as a slow hash that the desk then accepts.
#include <QtTest>

#include <QProcess>

#include "store/AccessCodes.h"
#include "support/TestDesk.h"

namespace {

// status is -1 when the program crashed, so a crash can't pass for one of the exit codes tested
// here: 0 for done, 1 for work refused or failed, 2 for arguments or settings that leave nothing
// to do.
struct Run {
    int status = -1;
    QString out, err;
};

// Runs the real executable as a separate process and blocks until it ends, for at most 60 seconds.
// What it did to the library is then checked through the test's own connection.
Run kivoLibrary(const QStringList& args, const QByteArray& input = QByteArray()) {
    QProcess p;
    p.start(QStringLiteral(KIVO_LIBRARY_PROGRAM), args);
    p.write(input);
    // Ends standard input once the written bytes are out. Without this, a command that reads on
    // would wait for more until the time limit.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Flattens a table to one string per row, so that two states compare with a single QCOMPARE. The
// name goes into the SQL as it is, which lets a caller pass a bracketed subquery to choose
// columns. NULL and empty text look the same in the result.
QStringList rowsOf(store::Connection& c, const QString& table) {
    QStringList rows;
    for (const store::Row& r : c.query(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table))) {
        QStringList fields;
        for (int i = 0; i < r.size(); ++i) fields << r.text(i);
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

}  // namespace

class tst_libraryCommands : public QObject {
    Q_OBJECT
private slots:
    void backUpThenRestoreGivesTheSameRows();
    void damagedBackupIsRefused();
    void wrongArguments_data();
    void wrongArguments();
    void resetCodeSetsTheLibrarysCode();
    void forgetReadersForgetsReturnedRowsOnly();
};

void tst_libraryCommands::backUpThenRestoreGivesTheSameRows() {
    TestDesk t;
    t.openLibrary();
    // Book 1 is out on loan and book 2 is not. Reg gets no row here; its snapshot holds what
    // opening the library left in it.
    t.lib().execute(QStringLiteral(
        "INSERT INTO Book (BOOK_ID, syomei2) VALUES (1, 'いち'), (2, 'に');"
        "INSERT INTO Name (NAME_ID, NAME) VALUES ('000001', '山田');"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashidashibi, henkyakuyotei, kashiFlg) "
        "VALUES (1, '000001', '2025-06-10', '2025-06-24', '1')"));
    const QStringList tables{"Book", "Name", "kashibo", "Reg"};
    QMap<QString, QStringList> before;
    for (const QString& table : tables) before[table] = rowsOf(t.lib(), table);

    // The test never makes this folder, so the command has to. The copy's name has a varying part,
    // hence the search by pattern.
    const QString folder = t.dir.filePath(QStringLiteral("copies"));
    const Run backedUp = kivoLibrary({"back-up", t.desk->dm.libraryFile(), folder});
    QCOMPARE(backedUp.status, 0);
    const QStringList copies = QDir(folder).entryList({"KivoData-*.db3"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QVERIFY(backedUp.out.contains(copies.first()));

    // The library changes; restore puts the copy back under the open desk.
    t.lib().execute(QStringLiteral("DELETE FROM kashibo; UPDATE Book SET syomei2='消えた'; DELETE FROM Name"));
    const Run restored = kivoLibrary({"restore", QDir(folder).filePath(copies.first()), t.desk->dm.libraryFile()});
    QCOMPARE(restored.status, 0);
    // Read through the connection that was open during the restore, so it must see the replaced
    // contents too.
    for (const QString& table : tables) QCOMPARE(rowsOf(t.lib(), table), before[table]);
}

void tst_libraryCommands::damagedBackupIsRefused() {
    TestDesk t;
    t.openLibrary();
    t.lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2) VALUES (1, 'いち')"));
    const QString bad = t.dir.filePath(QStringLiteral("bad.db3"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    // Writes out QFile's buffer before the other process reads the file.
    f.close();
    const Run r = kivoLibrary({"restore", bad, t.desk->dm.libraryFile()});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("図書データは元のままです")), qPrintable(r.err));
    QCOMPARE(t.lib().scalar(QStringLiteral("SELECT syomei2 FROM Book")).toString(), QStringLiteral("いち"));
}

// Status 2 means the arguments were refused, 1 that the work itself failed. Month 13 gives 2
// although the library is missing as well, so the date is judged first. In the row without a
// library, "--before" must not be taken for the file name.
void tst_libraryCommands::wrongArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::newRow("no command") << QStringList() << 2;
    QTest::newRow("unknown command") << QStringList{"copy"} << 2;
    QTest::newRow("back-up without folder") << QStringList{"back-up", "/nowhere/KivoData.db3"} << 2;
    QTest::newRow("back-up of a missing library") << QStringList{"back-up", "/nowhere/KivoData.db3", "/tmp"} << 1;
    QTest::newRow("forget-readers with a date it cannot read")
        << QStringList{"forget-readers", "/nowhere/KivoData.db3", "--before", "2025-13-01"} << 2;
    QTest::newRow("forget-readers without a library") << QStringList{"forget-readers", "--before", "2025-06-01"} << 2;
    QTest::newRow("restore of a missing backup") << QStringList{"restore", "/nowhere/b.db3", "/nowhere/KivoData.db3"}
                                                 << 1;
}

void tst_libraryCommands::wrongArguments() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    const Run r = kivoLibrary(args);
    QCOMPARE(r.status, status);
    QVERIFY(!r.err.isEmpty());
    QVERIFY(!QFileInfo::exists("/nowhere"));
}

void tst_libraryCommands::resetCodeSetsTheLibrarysCode() {
    TestDesk t;
    t.openLibrary();
    QVERIFY(!AccessCodes::hasLibraryCode(t.lib()));
    // Too short, then two codes that differ: nothing is set.
    QCOMPARE(kivoLibrary({"reset-code", t.desk->dm.libraryFile()}, "1234\n1234\n").status, 1);
    QCOMPARE(kivoLibrary({"reset-code", t.desk->dm.libraryFile()}, "sakura-2025\nsakura-2026\n").status, 1);
    QVERIFY(!AccessCodes::hasLibraryCode(t.lib()));
    // The code is read twice from standard input, one per line, and is set only when both lines
    // agree and it is long enough.
    const Run r = kivoLibrary({"reset-code", t.desk->dm.libraryFile()}, "sakura-2025\nsakura-2025\n");
    QCOMPARE(r.status, 0);
    QVERIFY(AccessCodes::hasLibraryCode(t.lib()));
    QVERIFY(AccessCodes::isLibraryCode(t.lib(), "sakura-2025"));
    QVERIFY(!AccessCodes::isLibraryCode(t.lib(), "sakura-2026"));
    // Stored only as the slow hash.
    const QString stored = t.lib().scalar(QStringLiteral("SELECT Hash FROM AccessCode")).toString();
    // The prefix names the algorithm in the encoded hash; the next check makes sure the clear code
    // isn't stored beside it.
    QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!stored.contains(QStringLiteral("sakura")));
}


// The return date decides, not the lending or due date. With the limit 2025-06-01, row 1 (returned
// 05-08) is forgotten, row 2 (lent 05-29, returned 06-05) stays, and row 3, due 05-15 but never
// returned, stays too.
void tst_libraryCommands::forgetReadersForgetsReturnedRowsOnly() {
    TestDesk t;
    t.openLibrary();
    t.lib().execute(QStringLiteral(
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, henkyakubi, kashiFlg) VALUES "
        "(1, '000001', '10101', '2025-05-15', '2025-05-01', '2025-05-08', ''),"
        "(2, '000001', '10101', '2025-06-12', '2025-05-29', '2025-06-05', ''),"
        "(3, '000002', '10102', '2025-05-15', '2025-05-01', NULL, '1')"));
    const QString file = t.desk->dm.libraryFile();
    t.lib().close();

    // No period set and no date: nothing is done.
    Run r = kivoLibrary({QStringLiteral("forget-readers"), file});
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.contains(QStringLiteral("貸出記録の保存期間")));

    r = kivoLibrary({QStringLiteral("forget-readers"), file, QStringLiteral("--before"), QStringLiteral("2025-06-01")});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(QStringLiteral("2025-06-01 より前に返却された貸出記録 1 件")), qPrintable(r.out));
    store::Connection c;
    c.setDatabase(file);
    // Forgetting empties the reader's columns and keeps the row: "1|||" is book 1 with three empty
    // fields.
    QCOMPARE(rowsOf(c, QStringLiteral("(SELECT BOOK_ID, NAME_ID, seitoNo, kashiFlg FROM kashibo)")),
             (QStringList{QStringLiteral("1|||"), QStringLiteral("2|000001|10101|"), QStringLiteral("3|000002|10102|1")}));

    // With the library's period: every returned row older than it (the
    // command's today is the machine's) goes; the open loan stays.
    c.execute(QStringLiteral("INSERT OR IGNORE INTO HoldSettings (ID) VALUES (1); UPDATE HoldSettings SET keepDays = 30"));
    c.close();
    r = kivoLibrary({QStringLiteral("forget-readers"), file});
    QCOMPARE(r.status, 0);
    c.setDatabase(file);
    // Row 1 was already cleared by the dated run; row 2, returned 2025-06-05, now falls outside
    // the 30 days as well, which makes two.
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE NAME_ID IS NULL")).toLongLong(), qint64(2));
    QCOMPARE(c.scalar(QStringLiteral("SELECT NAME_ID FROM kashibo WHERE kashiFlg='1'")).toString(), QStringLiteral("000002"));
}

QTEST_MAIN(tst_libraryCommands)
#include "tst_libraryCommands.moc"
