// The demo library generator, and the desk started on what it makes.
#include <QtTest>

#include <QLineEdit>
#include <QProcess>

#include "app/U_Main2.h"
#include "circulation/LendingTab.h"
#include "circulation/U_Fgyoumu1.h"
#include "support/Find.h"
#include "support/ScriptedModal.h"
#include "app/Desk.h"

namespace {
// Runs the demo generator as a separate program into a temporary folder and checks what it leaves
// there in two ways. One test starts a Desk on the folder, compares settings, row counts and
// ledger totals, then drives one loan through the lending tab by key presses. The other renders
// the printed sheet, decodes its bar codes with outside tools and compares them with the numbers
// in the database. Each test generates its own library, so neither depends on the other having
// run.
QString makeDemo() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/make_demo");
}

// Gives -1 when the generator cannot be started or needs more than two minutes; otherwise its exit
// code. Callers expect 0, so either case fails the test.
int run(const QString& folder) {
    QProcess p;
    p.start(makeDemo(), {folder});
    if (!p.waitForFinished(120000)) return -1;
    return p.exitCode();
}

// Reads the first value as a number. NULL turns into 0, so a comparison with 0 also accepts an
// empty column.
qint64 count(store::Connection& c, const char* sql) { return c.scalar(QString::fromUtf8(sql)).toLongLong(); }
}  // namespace

class tst_demo : public QObject {
    Q_OBJECT
private slots:
    void demoLibrary();
    void cardsAndLabelsScan();
};

void tst_demo::demoLibrary() {
    QVERIFY2(QFile::exists(makeDemo()), qPrintable(makeDemo()));
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/demo");
    QCOMPARE(run(folder), 0);
    QCOMPARE(run(folder), 0);  // again: nothing twice
    // Both paths end in a separator because file names are appended directly, and dataPath is
    // later compared as text, separator included.
    const QString work = QDir::toNativeSeparators(folder) + QDir::separator();
    const QString data = work + QStringLiteral("data") + QDir::separator();
    QVERIFY(QFile::exists(work + "NDC.CSV"));

    // The desk started in the demo folder with the code it offers.
    ScriptedModal script;
    script.onWindowNamed[QStringLiteral("PW")] = [](QDialog* w) { w->accept(); };
    Desk desk(work);
    // The script must be set before FormActivate(), which opens the PW window; the handler above
    // then closes it without typing anything.
    desk.modal.setScript(&script);
    desk.create();
    desk.main->FormActivate();
    QVERIFY(!desk.main->programEnded());
    // No message box appeared, so the desk found the library without asking about a new one.
    QCOMPARE(script.texts(), QStringList());
    QCOMPARE(desk.settings.dataPath, data);
    QCOMPARE(desk.settings.userScheme, 4);

    store::Connection& hm = desk.dm.FDConnectionHM;
    store::Connection& lib = desk.dm.FDConnectionMain;
    QCOMPARE(hm.scalar("SELECT meisyou FROM Head").toString(), QStringLiteral("デモ図書館"));
    QCOMPARE(count(hm, "SELECT PM5 FROM Head"), 0);
    QCOMPARE(count(hm, "SELECT PM1 FROM Head"), 14);
    QCOMPARE(count(hm, "SELECT kashisuu FROM Head"), 5);
    QCOMPARE(count(hm, "SELECT COUNT(*) FROM Head"), 1);

    // A school on its first day with the desk.
    const qint64 books = count(lib, "SELECT COUNT(*) FROM Book");
    // The range also proves the second run added nothing: 280 books generated twice would be 560.
    QVERIFY2(books >= 280 && books <= 320, qPrintable(QString::number(books)));
    const qint64 users = count(lib, "SELECT COUNT(*) FROM Name");
    QVERIFY2(users >= 55 && users <= 65, qPrintable(QString::number(users)));
    // Comparing a filtered count with the total proves the condition for every user, here a
    // five-character seito_No and a six-character NAME_ID.
    QCOMPARE(count(lib, "SELECT COUNT(*) FROM Name WHERE length(seito_No)=5 AND length(NAME_ID)=6"), users);
    // DISTINCT leaves out NULL, so equality means no number is repeated and none is missing.
    QCOMPARE(count(lib, "SELECT COUNT(DISTINCT seito_No) FROM Name"), users);
    QCOMPARE(count(lib, "SELECT COUNT(*) FROM Name n JOIN SYOZOKU s ON s.SYOZOKU_ID=n.syozoku_ID"), users);
    QVERIFY(count(lib, "SELECT COUNT(DISTINCT syozoku_ID) FROM Name") >= 6);
    QVERIFY(count(lib, "SELECT COUNT(*) FROM NDC") >= 10);
    // ISBN<>'' drops NULL as well as empty text, so books without an ISBN do not form a group. A
    // title with three copies counts only in the next check.
    QVERIFY(count(lib, "SELECT COUNT(*) FROM (SELECT ISBN FROM Book WHERE ISBN<>'' GROUP BY ISBN HAVING COUNT(*) = 2)") >= 5);
    QVERIFY(count(lib, "SELECT COUNT(*) FROM (SELECT ISBN FROM Book WHERE ISBN<>'' GROUP BY ISBN HAVING COUNT(*) = 3)") >= 2);
    QCOMPARE(count(lib, "SELECT COUNT(*) FROM Book WHERE ISBN='' OR ISBN IS NULL"), 1);
    QVERIFY(count(lib, "SELECT COUNT(*) FROM Book WHERE kintaiF=1") >= 3);
    QVERIFY(count(lib, "SELECT COUNT(*) FROM Book WHERE haikiF=1") >= 2);
    const QString yesterday = desk.clock.today().addDays(-1).toString(Qt::ISODate);
    QVERIFY(count(lib, qPrintable("SELECT COUNT(*) FROM Book WHERE tourokubi='" + yesterday + "'")) >= 1);
    // Inside the embargo of three days.
    const QString embargoStart = desk.clock.today().addDays(-2).toString(Qt::ISODate);
    // The start day counts too: with today the 10th, the range begins on the 8th and covers the
    // 8th, 9th and 10th. ISO dates sort as text in calendar order.
    QVERIFY(count(lib, qPrintable("SELECT COUNT(*) FROM Book WHERE tourokubi>='" + embargoStart + "'")) >= 2);
    QCOMPARE(count(lib, "SELECT N1 FROM Reg WHERE ID=2"), 3);
    const QString today = desk.clock.today().toString(Qt::ISODate);
    const qint64 open = count(lib, "SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1'");
    QVERIFY2(open >= 10 && open <= 14, qPrintable(QString::number(open)));
    // A loan due today is not overdue; it falls into the next check, so the two split the open
    // loans without overlap.
    QVERIFY(count(lib, qPrintable("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND henkyakuyotei<'" + today + "'")) >= 3);
    QVERIFY(count(lib, qPrintable("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND henkyakuyotei>='" + today + "'")) >= 3);
    QVERIFY(count(lib, "SELECT COUNT(*) FROM kashibo WHERE kashiFlg='' AND henkyakubi IS NOT NULL") >= 3);
    QVERIFY(count(lib, "SELECT COUNT(*) FROM yoyaku") >= 3);
    // Flags and counters agree with the ledger and the reservations.
    QCOMPARE(count(lib, "SELECT COUNT(*) FROM Book WHERE kashidashiF=1"),
             count(lib, "SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1'"));
    QCOMPARE(count(lib, "SELECT SUM(mihenkyakuSU) FROM Name"), count(lib, "SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1'"));
    // A reservation may name the book or only its ISBN, so another copy of a reserved title may
    // carry the flag too. What must not exist is a flag with no reservation behind it.
    QCOMPARE(count(lib, "SELECT COUNT(*) FROM Book b WHERE yoyakuF=1 AND NOT EXISTS (SELECT 1 FROM yoyaku y "
                        "WHERE y.Book_ID=b.BOOK_ID OR y.ISBN_ID=b.ISBN)"),
             0);

    // The README's first try, in its order: card 100020, book 0000077
    // picked, book 0000063 brings up the reservation notice (another pupil
    // reserved the title), then F1 lends 0000077.
    script.clear();
    TFgyoumu1& w = *desk.fgyoumu1;
    w.show();
    QApplication::setActiveWindow(&w);
    // Keyboard focus takes effect only in an active window, so the test waits for that before
    // sending keys.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    LendingTab& lending = *w.lendingTab();
    // Types as a bar code reader does: the characters, then Return to end the number.
    auto scan = [](QLineEdit* box, const QString& text) {
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    };
    scan(child(lending, "Edit3"), QStringLiteral("100020"));
    QVERIFY(!child(lending, "Edit6")->text().isEmpty());
    // The user starts with nothing on loan, so the single open loan found after F1 can only be the
    // one made here.
    QCOMPARE(count(lib, "SELECT mihenkyakuSU FROM Name WHERE NAME_ID='100020'"), 0);
    scan(child(lending, "Edit4"), QStringLiteral("0000077"));
    scan(child(lending, "Edit4"), QStringLiteral("0000063"));
    // Only the notice is listed, because script.clear() dropped the PW window of the start-up.
    QCOMPARE(script.windows, QStringList{QStringLiteral("Fgyoumu1_W2")});
    QCOMPARE(script.texts(), QStringList());
    QTest::keyClick(child(lending, "Edit4"), Qt::Key_F1);
    QCOMPARE(count(lib, "SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND NAME_ID='100020'"), 1);
    // BOOK_ID is a number, so label 0000077 is 77. Book 0000063 was scanned last but is not lent.
    QCOMPARE(count(lib, "SELECT BOOK_ID FROM kashibo WHERE kashiFlg='1' AND NAME_ID='100020'"), 77);
    w.close();
}

// Every user's card and every book's label on the sheet scans as the
// number the desk looks up.
void tst_demo::cardsAndLabelsScan() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/demo");
    QCOMPARE(run(folder), 0);
    const QString sheet = folder + QStringLiteral("/cards-and-labels.pdf");
    QVERIFY(QFile::exists(sheet));

    QSet<QString> expected;
    {
        store::Connection lib;
        lib.setDatabase(folder + QStringLiteral("/data/KivoData.db3"));
        for (const store::Row& r : lib.query(QStringLiteral("SELECT NAME_ID FROM Name"))) expected << r.text(0);
        // Labels carry seven digits: BOOK_ID 77 is expected as 0000077. Cards keep NAME_ID as
        // stored, leading zeros included.
        for (const store::Row& r : lib.query(QStringLiteral("SELECT BOOK_ID FROM Book")))
            expected << QStringLiteral("%1").arg(r.integer(0), 7, 10, QLatin1Char('0'));
    }

    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                              QStringLiteral("-png"), sheet, dir.path() + QStringLiteral("/page")});
    // Also false when pdftoppm is not installed, so a missing tool fails the test instead of
    // skipping it.
    QVERIFY(render.waitForFinished(120000));
    QCOMPARE(render.exitCode(), 0);
    const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    QVERIFY(pages.size() >= 10);

    // The order matters: -Sdisable turns every code type off, then Code 39 alone is turned on.
    // With --raw each output line is the bare number without its type prefix.
    QStringList args{QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"), QStringLiteral("-Scode39.enable")};
    for (const QString& page : pages) args << dir.path() + QLatin1Char('/') + page;
    QProcess scan;
    scan.start(QStringLiteral("zbarimg"), args);
    QVERIFY(scan.waitForFinished(240000));
    QSet<QString> found;
    for (const QString& line : QString::fromLatin1(scan.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        found << line.trimmed();
    // Checked in both directions: first the numbers no bar code gave, listed on failure, then
    // below any reading that belongs to no user or book.
    const QSet<QString> missing = expected - found;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringList(missing.values()).join(QLatin1Char(' '))));
    QCOMPARE(found - expected, QSet<QString>());
}

QTEST_MAIN(tst_demo)
#include "tst_demo.moc"
