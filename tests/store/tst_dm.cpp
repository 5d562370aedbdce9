// The data module: opening the library, the code table limit, dropping a
// workstation table. The finders are the library's groups (tests/core/tst_libraryGroups).
#include <QtTest>

#include "store/AccessCodes.h"
#include "store/HeadRecord.h"
#include "store/HeadRecord.h"
#include "support/TestDesk.h"

using store::DbError;

class tst_dm : public QObject {
    Q_OBJECT
private slots:
    void freshWorkstationHasItsTables();
    void workingFolderIsTheCurrentDirectory();
    void emptyDataPathGetsTheDefault();
    void existingFolderWithoutFileGetsNewDatabase();
    void unusablePathShowsDialogAndRetries_data();
    void unusablePathShowsDialogAndRetries();
    void cancelledDialogEndsTheRun();
    void quitRequestStopsAtOnce();
    void codeTablesHoldTwenty_data();
    void codeTablesHoldTwenty();
    void dropTable();
    void settingsRecordIsTheFirstRow();
    void accessCodesReadWithoutWriting();
};

namespace {

struct Home {
    QByteArray saved = qgetenv("HOME");
    explicit Home(const QString& home) { qputenv("HOME", home.toUtf8()); }
    ~Home() { qputenv("HOME", saved); }
};

}  // namespace

void tst_dm::freshWorkstationHasItsTables() {
    TestDesk t;
    QCOMPARE(t.desk->settings.workFolder, t.workFolder());
    QVERIFY(QFile::exists(t.workFolder() + "HM.db3"));
    for (const char* name : {"chk", "wk", "Head", "Regist"}) QVERIFY2(t.hm().hasTable(name), name);
    QVERIFY(!t.lib().isOpen());
    QCOMPARE(t.desk->settings.isbnKeyLength, 12);
}

void tst_dm::workingFolderIsTheCurrentDirectory() {
    QTemporaryDir dir;
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    {
        Desk desk;
        desk.dm.DataModuleCreate();
        QCOMPARE(desk.settings.workFolder, QDir::toNativeSeparators(QDir::currentPath() + "/"));
        QVERIFY(desk.dm.FDConnectionHM.hasTable("Head"));
    }
    QDir::setCurrent(saved);
    QVERIFY(QFile::exists(dir.path() + "/HM.db3"));
}

void tst_dm::emptyDataPathGetsTheDefault() {
    // The default folder is stored, but no library is made there unasked:
    // the dialog comes first, and only its consent creates the file.
    TestDesk t;
    Home home(t.dir.path() + "/home");
    QVERIFY(QDir().mkpath(t.dir.path() + "/home"));
    t.hm().execute("INSERT INTO Head (PathName1, PM2) VALUES ('', 2)");
    const QString expected = t.dir.path() + "/home/KivoBook/";
    int dialogs = 0;
    QStringList errors;
    t.desk->dm.showError = [&](const QString& text) { errors << text; };
    t.desk->dm.showDataPathDialog = [&] {
        ++dialogs;
        QVERIFY(!QFileInfo::exists(expected));
        QVERIFY(QDir().mkpath(expected));
        t.desk->dm.permitNewLibrary(expected);
    };
    QVERIFY(!t.desk->dm.SetDatabase());
    QCOMPARE(TDM::defaultDataPath(), expected);
    QCOMPARE(t.desk->settings.dataPath, expected);
    QCOMPARE(t.desk->settings.dbKind, 0);
    QCOMPARE(t.hm().query("SELECT PathName1 FROM Head").first().text(0), expected);
    QCOMPARE(t.hm().scalar("SELECT COUNT(*) FROM Head").toInt(), 1);
    QVERIFY(t.lib().isOpen());
    QCOMPARE(t.lib().database(), expected + "KivoData.db3");
    QVERIFY(QFile::exists(expected + "KivoData.db3"));
    QCOMPARE(dialogs, 1);
    QCOMPARE(errors, QStringList{QStringLiteral("図書データが見つかりません。\n") + expected + "KivoData.db3"});
}

void tst_dm::existingFolderWithoutFileGetsNewDatabase() {
    // An empty folder (a share not mounted: its bare mount point) never gets
    // a library of its own: the message, the dialog, and nothing created,
    // not even when the library is opened again later.
    TestDesk t;
    t.hm().execute("INSERT INTO Head (PathName1) VALUES (:p)", {{"p", t.dataFolder()}});
    int dialogs = 0;
    QStringList errors;
    t.desk->dm.showError = [&](const QString& text) { errors << text; };
    t.desk->dm.showDataPathDialog = [&] {
        ++dialogs;
        t.desk->settings.quitRequest = true;
    };
    t.desk->dm.terminateApp = [] {};
    QVERIFY(!t.desk->dm.SetDatabase());
    QCOMPARE(dialogs, 1);
    QCOMPARE(errors, QStringList{QStringLiteral("図書データが見つかりません。\n") + t.dataFolder() + "KivoData.db3"});
    QVERIFY_THROWS_EXCEPTION(store::DbError, t.lib().execute("SELECT 1"));
    QCOMPARE(QDir(t.dataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void tst_dm::unusablePathShowsDialogAndRetries_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("junkFile");
    QTest::newRow("missing folder") << "nosuch/deeper/" << false;
    QTest::newRow("file is no database") << "junk/" << true;
}

void tst_dm::unusablePathShowsDialogAndRetries() {
    QFETCH(QString, folder);
    QFETCH(bool, junkFile);
    TestDesk t;
    const QString bad = t.dir.path() + "/" + folder;
    if (junkFile) {
        QVERIFY(QDir().mkpath(bad));
        QFile f(bad + "KivoData.db3");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'z'));
    }
    t.hm().execute("INSERT INTO Head (PathName1) VALUES (:p)", {{"p", bad}});
    int dialogs = 0;
    // The dialog stores a usable path; SetDatabase tries again with it.
    t.desk->dm.showDataPathDialog = [&] {
        ++dialogs;
        QVERIFY(!t.lib().isOpen());
        t.hm().execute("UPDATE Head SET PathName1=:p", {{"p", t.dataFolder()}});
        t.desk->dm.permitNewLibrary(t.dataFolder());  // as the dialog does after its question
    };
    QVERIFY(!t.desk->dm.SetDatabase());
    QCOMPARE(dialogs, 1);
    QCOMPARE(t.desk->settings.dataPath, t.dataFolder());
    QVERIFY(t.lib().isOpen());
    QVERIFY(!QFileInfo::exists(t.dir.path() + "/nosuch"));  // no folder is created
}

void tst_dm::cancelledDialogEndsTheRun() {
    TestDesk t;
    t.hm().execute("INSERT INTO Head (PathName1) VALUES (:p)", {{"p", t.dir.path() + "/nosuch/"}});
    int dialogs = 0, ends = 0;
    t.desk->dm.showDataPathDialog = [&] {
        ++dialogs;
        t.desk->settings.quitRequest = true;
    };
    t.desk->dm.terminateApp = [&] { ++ends; };
    QVERIFY(!t.desk->dm.SetDatabase());
    QCOMPARE(dialogs, 1);
    QCOMPARE(ends, 1);
    QVERIFY(!t.lib().isOpen());
}

void tst_dm::quitRequestStopsAtOnce() {
    TestDesk t;
    int dialogs = 0, ends = 0;
    t.desk->dm.showDataPathDialog = [&] { ++dialogs; };
    t.desk->dm.terminateApp = [&] { ++ends; };
    t.desk->settings.quitRequest = true;
    QVERIFY(!t.desk->dm.SetDatabase());
    QCOMPARE(ends, 1);
    QCOMPARE(dialogs, 0);
    QCOMPARE(t.hm().scalar("SELECT COUNT(*) FROM Head").toInt(), 0);
    QVERIFY(!t.lib().isOpen());
}

void tst_dm::codeTablesHoldTwenty_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("HKN") << "HKN";
    QTest::newRow("ZAIGEN") << "ZAIGEN";
    QTest::newRow("UKEIRE") << "UKEIRE";
}

void tst_dm::codeTablesHoldTwenty() {
    QFETCH(QString, table);
    TestDesk t;
    t.openLibrary();
    TMakeTable& make = t.desk->makeTable;
    for (int id = 4; id <= 19; ++id) QVERIFY(make.insertCodeRow(table, id, QString("code %1").arg(id)));
    QVERIFY(make.insertCodeRow(table, 20, "twentieth"));
    QVERIFY(!make.insertCodeRow(table, 21, "twenty-first"));
    QCOMPARE(t.lib().scalar("SELECT COUNT(*) FROM " + table).toInt(), 20);
    QVERIFY(t.script.messages.isEmpty());
}

void tst_dm::dropTable() {
    TestDesk t;
    TDM& dm = t.desk->dm;
    QVERIFY(!dm.DropTable("WK01"));
    t.hm().execute("CREATE TABLE WK01 (BOOK_ID INTEGER NOT NULL PRIMARY KEY, syomei VARChar(30))");
    QVERIFY(dm.DropTable("WK01"));
    QVERIFY(!t.hm().hasTable("WK01"));
    QVERIFY(!dm.DropTable("WK01"));
    QVERIFY(!dm.DropTable("Head; DROP TABLE Regist"));
    QVERIFY(t.hm().hasTable("Regist"));
}

void tst_dm::settingsRecordIsTheFirstRow() {
    TestDesk t;
    store::Connection& hm = t.hm();
    // The empty table: reads give the NULL values, a write inserts the row.
    QVERIFY(HeadRecord::read(hm, {"PM1"}).isEmpty());
    QCOMPARE(HeadRecord::text(hm, "meisyou"), QString());
    QCOMPARE(HeadRecord::integer(hm, "PM1"), 0);
    QVERIFY(HeadRecord::isNew(hm));
    HeadRecord::write(hm, {{"meisyou", QString::fromUtf8("北小学校")}, {"PM1", 14}});
    QCOMPARE(hm.scalar("SELECT COUNT(*) FROM Head").toInt(), 1);
    QVERIFY(!HeadRecord::isNew(hm));
    // A second row, as a copied file may hold: every reader and writer
    // means the first.
    hm.execute("INSERT INTO Head (meisyou, PM1) VALUES ('other', 99)");
    HeadRecord::setText(hm, "PathName1", "/data/");
    QCOMPARE(HeadRecord::integer(hm, "PM1"), 14);
    QCOMPARE(HeadRecord::text(hm, "PathName1"), QStringLiteral("/data/"));
    QCOMPARE(hm.scalar("SELECT PathName1 FROM Head WHERE meisyou='other'").toString(), QString());
    QCOMPARE(HeadRecord::readAll(hm).first().text("meisyou"), QString::fromUtf8("北小学校"));
    // Values are bound: quotes stay text.
    HeadRecord::setText(hm, "meisyou", "O'Neil \"School\"");
    QCOMPARE(HeadRecord::text(hm, "meisyou"), QStringLiteral("O'Neil \"School\""));
}

void tst_dm::accessCodesReadWithoutWriting() {
    TestDesk t;
    store::Connection& hm = t.hm();
    hm.execute("INSERT INTO Head (meisyou, PM5) VALUES ('x', 99999)");
    // A file the desk may not change, whose codes were never seeded.
    hm.setReadOnly(true);
    hm.close();
    QCOMPARE(AccessCodes::defaultCode(hm), QStringLiteral("1234"));
    QVERIFY(AccessCodes::isDeskCode(hm, "1234"));  // the marker: the default code applies
    QVERIFY(!AccessCodes::isMasterCode(hm, "7391"));  // no master code is built in
    QVERIFY_THROWS_EXCEPTION(DbError, hm.execute("UPDATE Head SET PM1=1"));
    QCOMPARE(hm.scalar("SELECT COUNT(*) FROM Regist WHERE ID=51").toInt(), 0);

    // Writable again: the schema step seeds them; later it writes nothing.
    hm.setReadOnly(false);
    hm.close();
    AccessCodes::ensure(hm);
    QCOMPARE(hm.scalar("SELECT S1 FROM Regist WHERE ID=51").toString(), QStringLiteral("1234"));
    hm.execute("UPDATE Head SET PM5=123");
    hm.setReadOnly(true);
    hm.close();
    AccessCodes::ensure(hm);  // the default code there: nothing to write
    // An older clear code in a file the desk may not change still opens it.
    QVERIFY(AccessCodes::isDeskCode(hm, "0123"));
    QVERIFY(!AccessCodes::isDeskCode(hm, "123"));
    QVERIFY(!AccessCodes::isDeskCode(hm, "1234"));
}

QTEST_GUILESS_MAIN(tst_dm)
#include "tst_dm.moc"
