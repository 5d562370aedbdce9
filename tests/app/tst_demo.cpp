// The demo library generator, and the desk started on what it makes.
#include <QtTest>

#include <QProcess>

#include "app/U_Main2.h"
#include "support/ScriptedModal.h"
#include "app/Desk.h"

namespace {
QString makeDemo() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/make_demo");
}

int run(const QString& folder) {
    QProcess p;
    p.start(makeDemo(), {folder});
    if (!p.waitForFinished(120000)) return -1;
    return p.exitCode();
}

qint64 count(store::Connection& c, const char* sql) { return c.scalar(QString::fromUtf8(sql)).toLongLong(); }
}  // namespace

class tst_demo : public QObject {
    Q_OBJECT
private slots:
    void demoLibrary();
};

void tst_demo::demoLibrary() {
    QVERIFY2(QFile::exists(makeDemo()), qPrintable(makeDemo()));
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/demo");
    QCOMPARE(run(folder), 0);
    QCOMPARE(run(folder), 0);  // again: nothing twice
    const QString work = QDir::toNativeSeparators(folder) + QDir::separator();
    const QString data = work + QStringLiteral("data") + QDir::separator();
    QVERIFY(QFile::exists(work + "NDC.CSV"));

    // The desk started in the demo folder with the code it offers.
    ScriptedModal script;
    script.onWindowNamed[QStringLiteral("PW")] = [](QDialog* w) { w->accept(); };
    Desk desk(work);
    desk.modal.setScript(&script);
    desk.create();
    desk.main->FormActivate();
    QVERIFY(!desk.main->programEnded());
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

    QCOMPARE(count(lib, "SELECT COUNT(*) FROM Book"), 40);
    QCOMPARE(count(lib, "SELECT COUNT(*) FROM Name"), 15);
    QCOMPARE(count(lib, "SELECT COUNT(*) FROM Name WHERE length(seito_No)=5 AND length(NAME_ID)=6"), 15);
    QVERIFY(count(lib, "SELECT COUNT(*) FROM NDC") >= 10);
    QVERIFY(count(lib, "SELECT COUNT(*) FROM (SELECT ISBN FROM Book GROUP BY ISBN HAVING COUNT(*) > 1)") >= 2);
    QCOMPARE(count(lib, "SELECT COUNT(*) FROM Book WHERE kintaiF=1"), 1);
    QCOMPARE(count(lib, "SELECT COUNT(*) FROM Book WHERE haikiF=1"), 1);
    const QString yesterday = desk.clock.today().addDays(-1).toString(Qt::ISODate);
    QCOMPARE(count(lib, qPrintable("SELECT COUNT(*) FROM Book WHERE tourokubi='" + yesterday + "'")), 1);
    const QString today = desk.clock.today().toString(Qt::ISODate);
    QVERIFY(count(lib, qPrintable("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND henkyakuyotei<'" + today + "'")) >= 2);
    QVERIFY(count(lib, qPrintable("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND henkyakuyotei>='" + today + "'")) >= 2);
    QVERIFY(count(lib, "SELECT COUNT(*) FROM kashibo WHERE kashiFlg='' AND henkyakubi IS NOT NULL") >= 3);
    QVERIFY(count(lib, "SELECT COUNT(*) FROM yoyaku") >= 2);
    // Flags and counters agree with the ledger and the reservations.
    QCOMPARE(count(lib, "SELECT COUNT(*) FROM Book WHERE kashidashiF=1"),
             count(lib, "SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1'"));
    QCOMPARE(count(lib, "SELECT SUM(mihenkyakuSU) FROM Name"), count(lib, "SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1'"));
    QCOMPARE(count(lib, "SELECT COUNT(*) FROM Book b WHERE yoyakuF=1 AND NOT EXISTS (SELECT 1 FROM yoyaku y "
                        "WHERE y.Book_ID=b.BOOK_ID OR y.ISBN_ID=b.ISBN)"),
             0);
}

QTEST_MAIN(tst_demo)
#include "tst_demo.moc"
