// kivo-library import-books and import-users as an administrator runs
// them: a school's CP932 catalogue and roster into a library file and into
// a server database, the checks' report on stdout, a second run refused
// row by row, and the next year's roster with its leavers and their books.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "engines/postgres/PgConnection.h"
#include "store/Sql.h"
#include "support/PgTestServer.h"
#include "support/SchoolFiles.h"
#include "support/TestDesk.h"

namespace {

// Found from the test program's own folder, so the working directory does not matter.
QString tool() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/kivo-library"); }

// A code of -1 stands for a tool that did not start, overran or crashed; it differs from the 0, 1
// and 2 the tests expect.
struct Run {
    int code = -1;
    QString out, err;
};

Run run(const QStringList& args) {
    QProcess p;
    p.start(tool(), args);
    Run r;
    // On this path out and err stay empty, so a failed check prints no text from the tool.
    if (!p.waitForFinished(120000)) return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The file is flushed and closed when f goes out of scope, before the tool is started on it. The
// tests share one folder, and a name used twice is overwritten.
QString written(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A library file as a new desk makes it.
QString newLibrary(TestDesk& t) {
    // The desk builds the tables, then its connection is closed so that the tool's process has the
    // file to itself. The file lives in t's temporary folder, so t must outlast each use of the
    // returned path.
    t.openLibrary();
    const QString file = t.desk->dm.libraryFile();
    t.lib().close();
    return file;
}

}  // namespace

// Each test makes its own library and drives the real program as a separate process, then judges
// it by exit code, printed report and, in three of the four, what a fresh connection reads back.
class tst_importCommand : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void booksIntoFile();
    void badRowsReported();
    void newYearOnServer();
    void rosterMovesWithTheLibrary();
};

// The runs build on each other: the first adds three books, the second finds them present, the
// third updates them.
void tst_importCommand::booksIntoFile() {
    TestDesk t;
    const QString library = newLibrary(t);
    const QString csv = written(dir, "catalogue.csv", schoolfiles::cp932(schoolfiles::catalogue()));
    const Run r = run({"import-books", csv, library});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains("Shift_JIS (CP932)"), qPrintable(r.out));
    QVERIFY2(r.out.contains(QString::fromUtf8("追加: 3　更新: 0")), qPrintable(r.out));
    store::Connection f;
    f.setDatabase(library);
    // The number 0000103 is stored as 103. The title holds two kanji that CP932 has and JIS X 0208
    // lacks, so a plain Shift_JIS reading would fail here.
    QCOMPARE(f.scalar("SELECT syomei2 FROM Book WHERE BOOK_ID=103").toString(), QString::fromUtf8("髙﨑の歴史"));
    f.close();
    // Again: every row is already there, nothing is written.
    const Run again = run({"import-books", csv, library});
    // Exit code 1 because no row could be taken; a file with some good rows still gives 0, as
    // badRowsReported() shows. Row numbers count the heading as 1, so the first book is row 2.
    QCOMPARE(again.code, 1);
    QVERIFY2(again.out.contains(QString::fromUtf8("2 行目: 図書番号 101 はすでに登録されています")), qPrintable(again.out));
    // With --update the same file updates them.
    const Run update = run({"import-books", csv, library, "--update"});
    QVERIFY2(update.code == 0, qPrintable(update.out + update.err));
    QVERIFY(update.out.contains(QString::fromUtf8("追加: 0　更新: 3")));
    // --new-year is the roster's.
    QCOMPARE(run({"import-books", csv, library, "--new-year"}).code, 2);
}

void tst_importCommand::badRowsReported() {
    TestDesk t;
    const QString library = newLibrary(t);
    // Row 2 is taken with a notice: the digits 978400310101 weighted 1 and 3 sum to 62, so the
    // check digit would be 8, not 9. Row 3 has no numeric key, row 4 repeats number 1 and row 5
    // has a class in kanji numerals. That makes four read, three refused, one added.
    const QString csv = written(dir, "bad.csv",
                                QString::fromUtf8("図書番号,ISBN,書名,分類\r\n"
                                                  "1,9784003101019,よい本,913\r\n"
                                                  "x,,本,913\r\n"
                                                  "1,,同じ番号,913\r\n"
                                                  "3,,本,九一三\r\n")
                                    .toUtf8());
    const Run r = run({"import-books", csv, library});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains(QString::fromUtf8("読んだ行: 4　取り込めない行: 3")));
    QVERIFY(r.out.contains(QString::fromUtf8("2 行目: （注意）ISBN「9784003101019」")));
    QVERIFY(r.out.contains(QString::fromUtf8("3 行目: 図書番号「x」が数字ではありません")));
    QVERIFY(r.out.contains(QString::fromUtf8("4 行目: 図書番号 1 が 2 行目と重複しています")));
    QVERIFY(r.out.contains(QString::fromUtf8("5 行目: NDC「九一三」が分類番号ではありません")));
    QVERIFY(r.out.contains(QString::fromUtf8("追加: 1")));
    // A file without the key column reads nothing.
    const Run none = run({"import-books", written(dir, "nokey.csv", QByteArray("title\nx\n")), library});
    QCOMPARE(none.code, 1);
    // The missing heading is reported on stderr, unlike the row reports, which come on stdout.
    QVERIFY(none.err.contains(QString::fromUtf8("見出しに 図書番号 がないので読めません")));
}

void tst_importCommand::newYearOnServer() {
    // Declared before db and s, so that destruction runs backwards: the connection closes, the
    // database is dropped, then the cluster is let go.
    testpg::Cluster cluster;
    QVERIFY2(cluster.ok(), qPrintable(cluster.error()));
    testpg::Database db(cluster);
    TestDesk t;
    const QString library = newLibrary(t);
    // The new database is empty, so moving a library without books or users gives it the tables
    // that import-users needs.
    const Run moved = run({"move", library, db.conninfo()});
    QVERIFY2(moved.code == 0, qPrintable(moved.out + moved.err));
    const Run first = run({"import-users", written(dir, "roster.csv", schoolfiles::cp932(schoolfiles::roster())), db.conninfo()});
    QVERIFY2(first.code == 0, qPrintable(first.out + first.err));
    engines::postgres::Connection s(db.address());
    // Lends book 700 to the sixth-year pupil 200004. The book's flag, the loan row and the pupil's
    // count are set together, because the desk is not there to keep them in step.
    s.execute(QString::fromUtf8(
        "INSERT INTO Book (BOOK_ID, syomei2, kashidashiF) VALUES (700, '卒業までに読む本', 1);"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, seitoNo, kashidashibi, henkyakuyotei) VALUES (700, '200004', '1', '60101', '2026-03-10', '2026-03-17');"
        "UPDATE Name SET mihenkyakuSU=1 WHERE NAME_ID='200004'"));
    const Run next = run({"import-users", written(dir, "next.csv", schoolfiles::cp932(schoolfiles::nextRoster())), db.conninfo(),
                          "--new-year"});
    QVERIFY2(next.code == 0, qPrintable(next.out + next.err));
    // 200001 to 200003 are in both rosters and count as updated, 200005 is added, and 200004 is
    // missing from the new one and so becomes the leaver.
    QVERIFY2(next.out.contains(QString::fromUtf8("追加: 1　更新: 3")), qPrintable(next.out));
    QVERIFY(next.out.contains(QString::fromUtf8("卒業・転出にした利用者: 1")));
    QVERIFY(next.out.contains(QString::fromUtf8("本を返していない卒業・転出者: 1 人")));
    QVERIFY(next.out.contains(QString::fromUtf8("0000700 卒業までに読む本")));
    // The leaver is marked, not deleted, and the open loan still counts against the pupil, so the
    // book can be traced. A pupil who stays gets the new number: 200001 goes from 10101 to 20201.
    QCOMPARE(s.scalar("SELECT taisyoF FROM Meibo WHERE NAME_ID='200004'").toLongLong(), 1);
    QCOMPARE(s.scalar("SELECT seito_No FROM Name WHERE NAME_ID='200001'").toString(), QString("20201"));
    QCOMPARE(s.scalar("SELECT mihenkyakuSU FROM Name WHERE NAME_ID='200004'").toLongLong(), 1);
}

void tst_importCommand::rosterMovesWithTheLibrary() {
    // A school that began on the file and moves to the district's server
    // takes its roster and its leavers along.
    TestDesk t;
    const QString library = newLibrary(t);
    // Both rosters are imported into the file first, so the leaver's mark already exists when the
    // library is moved.
    QCOMPARE(run({"import-users", written(dir, "r1.csv", schoolfiles::cp932(schoolfiles::roster())), library}).code, 0);
    QCOMPARE(run({"import-users", written(dir, "r2.csv", schoolfiles::cp932(schoolfiles::nextRoster())), library, "--new-year"}).code, 0);
    testpg::Cluster cluster;
    QVERIFY2(cluster.ok(), qPrintable(cluster.error()));
    testpg::Database db(cluster);
    const Run moved = run({"move", library, db.conninfo()});
    QVERIFY2(moved.code == 0, qPrintable(moved.out + moved.err));
    engines::postgres::Connection s(db.address());
    // Four pupils from the first roster plus the new one; the leaver's row is among them.
    QCOMPARE(s.scalar("SELECT COUNT(*) FROM Meibo").toLongLong(), 5);
    QCOMPARE(s.scalar("SELECT NAME_ID FROM Meibo WHERE taisyoF=1").toString(), QString("200004"));
    // The tool runs as its own process and dates the leaving by the system's day, not by the 2025
    // clock set in TestDesk.
    QCOMPARE(s.scalar("SELECT taisyobi FROM Meibo WHERE taisyoF=1").toDate(), QDate::currentDate());
    // The half-width reading must come through both the CP932 import and the move unchanged.
    QCOMPARE(s.scalar("SELECT furigana FROM Meibo WHERE NAME_ID='200002'").toString(), QString::fromUtf8("ﾔﾏｻｷ ﾊﾅｺ"));
}

// Creates the application object that applicationDirPath() in tool() relies on.
QTEST_MAIN(tst_importCommand)
#include "tst_importCommand.moc"
