// The data module: opening the library, the finders, the code table limit,
// the displayed user number and the reservation finder.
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
    void bookFind_data();
    void bookFind();
    void nameFind_data();
    void nameFind();
    void hknFind();
    void kashiFind();
    void yoyakuBook();
    void yoyakuFind();
    void codeTablesHoldTwenty_data();
    void codeTablesHoldTwenty();
    void dropTable();
    void userNumber_data();
    void userNumber();
    void settingsRecordIsTheFirstRow();
    void accessCodesReadWithoutWriting();
};

namespace {

// Library rows shared by the finder tests.
void fillLibrary(TestDesk& t) {
    t.openLibrary();
    t.lib().execute(QString::fromUtf8(
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN, HKN_ID) VALUES (123, '坊っちゃん', '9784003101018', 2);"
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN) VALUES (124, '坊っちゃん', '978400310101');"
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN) VALUES (200, '雪国', '');"
        "INSERT INTO Name (NAME_ID, seito_No, NAME) VALUES ('000123', '10102', '山田太郎');"
        "INSERT INTO Name (NAME_ID, seito_No, NAME) VALUES ('010102', '20304', '佐藤花子');"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, kashidashibi, henkyakuyotei) VALUES (123, '000123', '1', '2025-06-01', '2025-06-06');"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, kashidashibi, henkyakuyotei, henkyakubi) VALUES (200, '000123', '', '2025-05-01', '2025-05-06', '2025-05-05');"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, ISBN_ID, yoyakuDTime) VALUES (123, 2, '010102', '978400310101', '2025-06-02 10:00:00');"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, ISBN_ID, yoyakuDTime) VALUES (123, 1, '000123', '978400310101', '2025-06-03 09:00:00');"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, ISBN_ID, yoyakuDTime) VALUES (300, 1, '000123', '', '2025-06-01 09:00:00');"));
}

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

void tst_dm::bookFind_data() {
    QTest::addColumn<QString>("arg");
    QTest::addColumn<bool>("found");
    QTest::newRow("leading zeros") << "0000123" << true;
    QTest::newRow("plain") << "123" << true;
    QTest::newRow("unknown") << "0000999" << false;
    QTest::newRow("zero") << "0" << false;
}

void tst_dm::bookFind() {
    QFETCH(QString, arg);
    QFETCH(bool, found);
    TestDesk t;
    fillLibrary(t);
    TDM& dm = t.desk->dm;
    QCOMPARE(dm.BookFind(arg), found);
    QCOMPARE(dm.bookFQry.size(), found ? 1 : 0);
    if (found) QCOMPARE(dm.bookFQry.first().text("syomei2"), QString::fromUtf8("坊っちゃん"));
    // Callers pass digits only; anything else is the database's error.
    QVERIFY_THROWS_EXCEPTION(DbError, dm.BookFind("12a"));
    QVERIFY_THROWS_EXCEPTION(DbError, dm.BookFind(""));
}

void tst_dm::nameFind_data() {
    QTest::addColumn<QString>("num");
    QTest::addColumn<QString>("name");
    QTest::newRow("5 characters: seito_No") << "10102" << QString::fromUtf8("山田太郎");
    QTest::newRow("6 characters: NAME_ID") << "000123" << QString::fromUtf8("山田太郎");
    QTest::newRow("6 characters never match seito_No") << "010102" << QString::fromUtf8("佐藤花子");
    QTest::newRow("5 characters never match NAME_ID") << "00123" << QString();
    QTest::newRow("4 characters") << "0123" << QString();
    QTest::newRow("7 characters") << "0000123" << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("quote is a value") << "1'--'" << QString();
}

void tst_dm::nameFind() {
    QFETCH(QString, num);
    QFETCH(QString, name);
    TestDesk t;
    fillLibrary(t);
    TDM& dm = t.desk->dm;
    QCOMPARE(dm.nameFind(num), !name.isEmpty());
    QCOMPARE(dm.nameFQry.size(), name.isEmpty() ? 0 : 1);
    if (!name.isEmpty()) QCOMPARE(dm.nameFQry.first().text("NAME"), name);
}

void tst_dm::hknFind() {
    TestDesk t;
    fillLibrary(t);
    TDM& dm = t.desk->dm;
    QVERIFY(dm.hknFind("2"));
    QCOMPARE(dm.hknFQry.first().text("HKN"), QString::fromUtf8("書庫１"));
    QVERIFY(!dm.hknFind("9"));
    QVERIFY(dm.hknFQry.isEmpty());
    // A book without a storage location passes an empty code.
    QVERIFY(dm.hknFind("2"));
    QVERIFY(!dm.hknFind(""));
    QVERIFY(dm.hknFQry.isEmpty());
}

void tst_dm::kashiFind() {
    TestDesk t;
    fillLibrary(t);
    TDM& dm = t.desk->dm;
    QVERIFY(dm.kashiFind("0000123"));
    QCOMPARE(dm.kashiboFQry.first().text("NAME_ID"), QString("000123"));
    QVERIFY(!dm.kashiFind("200"));  // returned: no open loan
    QVERIFY(!dm.kashiFind("124"));
    t.lib().execute("UPDATE kashibo SET kashiFlg='', henkyakubi='2025-06-10' WHERE BOOK_ID=123");
    QVERIFY(!dm.kashiFind("123"));  // the finder runs again, nothing is cached
}

void tst_dm::yoyakuBook() {
    TestDesk t;
    fillLibrary(t);
    TDM& dm = t.desk->dm;
    QVERIFY(dm.yoyakuBook("0000123"));
    QCOMPARE(dm.yoyakuAddQry.size(), 2);
    QCOMPARE(dm.yoyakuAddQry.last().integer("yoyaku_No"), qint64(2));
    QVERIFY(!dm.yoyakuBook("124"));
}

void tst_dm::yoyakuFind() {
    TestDesk t;
    fillLibrary(t);
    TDM& dm = t.desk->dm;
    auto names = [](const store::Rows& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.text("Name_ID");
        return out;
    };
    // By the copy, oldest first.
    QCOMPARE(names(dm.yoyakuFind(123, "")), (QStringList{"010102", "000123"}));
    // Another copy of the title through the ISBN key.
    QCOMPARE(names(dm.yoyakuFind(124, "978400310101")), (QStringList{"010102", "000123"}));
    // An empty key matches no other copy's empty key.
    QCOMPARE(names(dm.yoyakuFind(200, "")), QStringList());
    QCOMPARE(names(dm.yoyakuFind(300, "")), QStringList{"000123"});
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
    TDM& dm = t.desk->dm;
    for (int id = 4; id <= 19; ++id) QVERIFY(dm.insertCodeRow(table, id, QString("code %1").arg(id)));
    QVERIFY(dm.insertCodeRow(table, 20, "twentieth"));
    QVERIFY(!dm.insertCodeRow(table, 21, "twenty-first"));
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

void tst_dm::userNumber_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("shown");
    QTest::newRow("4: operational number") << 4 << "10102";
    QTest::newRow("5: fixed number") << 5 << "000123";
    QTest::newRow("0: nothing") << 0 << "";
    QTest::newRow("6: nothing") << 6 << "";
}

void tst_dm::userNumber() {
    QFETCH(int, scheme);
    QFETCH(QString, shown);
    TestDesk t;
    fillLibrary(t);
    t.desk->settings.userScheme = scheme;
    QVERIFY(t.desk->dm.nameFind("000123"));
    QCOMPARE(t.desk->dm.userNumber(t.desk->dm.nameFQry.first()), shown);
    QCOMPARE(TDM::userNumber(scheme, "10102", "000123"), shown);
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
    QCOMPARE(AccessCodes::storedCode(hm), QStringLiteral("1234"));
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
    QCOMPARE(AccessCodes::storedCode(hm), QStringLiteral("0123"));
}

QTEST_GUILESS_MAIN(tst_dm)
#include "tst_dm.moc"
