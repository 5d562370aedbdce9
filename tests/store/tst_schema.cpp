// Creation, seeding and upgrade of the workstation and library databases.
#include <QtTest>

#include "store/AccessCodes.h"
#include "store/LedgerDates.h"
#include "store/U_MakeTable.h"
#include "support/TestDesk.h"

using store::Connection;
using store::DbError;

namespace {

using Columns = QVector<QPair<QString, QString>>;  // name, declared type as written

// Expected columns of Book, or of Book2 when second is true. The two tables share one layout and
// differ only in the names that go through n(), so a column added to one has to be added here for
// both or go through its own condition. The order of entries matters: checkTables compares them by
// position.
Columns bookColumns(bool second) {
    // Picks the name for the table in hand: n("ISBN", "ISBN2") gives ISBN for Book and ISBN2 for
    // Book2.
    auto n = [second](const char* a, const char* b) { return QString::fromUtf8(second ? b : a); };
    Columns c{{n("BOOK_ID", "BOOK2_ID"), "INTEGER Not null"}, {n("tourokubi", "tourokubi2"), "DateTime"},
              {"syomei1", "VARChar(60)"}, {"syomei2", "VARChar(60)"}, {"syomei3", "VARChar(60)"},
              {"cyosya1", "VARChar(30)"}, {"cyosya2", "VARChar(30)"}, {"cyosya3", "VARChar(30)"},
              {"cyosya4", "VARChar(30)"}, {"syuppansya", "VARChar(30)"}, {"syuppannen", "VARChar(14)"},
              {"ookisa", "VARChar(15)"}, {"pageSuu", "VARChar(10)"}, {"kakaku", "real"},
              {"seikyu", "VARChar(20)"}, {"biko", "VARChar(10)"}, {"kenmei1", "TEXT"}, {"NDC_ID", "real"},
              {n("HKN_ID", "HKN_ID2"), "INTEGER"}, {n("ZAIGEN_ID", "ZAIGEN_ID2"), "INTEGER"},
              {n("UKEIRE_ID", "UKEIRE_ID2"), "INTEGER"}, {"kashidashiF", "BOOLEAN"}, {"yoyakuF", "BOOLEAN"},
              {"kintaiF", "BOOLEAN"}, {"heikaF", "BOOLEAN"}, {"tenkenF", "BOOLEAN"}, {"haikiF", "BOOLEAN"},
              {"key1", "VARChar(30)"}, {"key2", "VARChar(30)"}, {n("ISBN", "ISBN2"), "VARChar(15)"}};
    // The five spare columns differ by more than a 2 at the end: yobi1_ID to yobi5_ID in Book, but
    // plain yobi1 to yobi5 in Book2.
    for (int i = 1; i <= 5; ++i) c.append({(second ? QString("yobi%1") : QString("yobi%1_ID")).arg(i), "INTEGER"});
    c.append({{"haiki_date", "DateTime"}, {"URL", "VARChar(100)"}, {"sakujoF", "BOOLEAN"}, {"count", "INTEGER"}});
    return c;
}

// The library tables a fresh file must have, by table name, with the type text exactly as the
// creation statement writes it, upper and lower case included. Tables that are not listed here,
// such as Tenken, enchou and tokusoku, are not compared by checkTables; they show up only through
// their indexes in the first test.
QMap<QString, Columns> libraryTables() {
    QMap<QString, Columns> t;
    t["ColorTbl"] = {{"ID", "INTEGER Not null"}, {"colorCD", "INTEGER"}};
    t["Book"] = bookColumns(false);
    t["Book2"] = bookColumns(true);
    t["HKN"] = {{"HKN_ID", "INTEGER Not null"}, {"HKN", "VARChar(24)"}};
    t["ZAIGEN"] = {{"ZAIGEN_ID", "INTEGER Not null"}, {"ZAIGEN", "VARChar(20)"}};
    t["UKEIRE"] = {{"UKEIRE_ID", "INTEGER Not null"}, {"UKEIRE", "VARChar(20)"}};
    t["SYOZOKU"] = {{"SYOZOKU_ID", "INTEGER Not null"}, {"SYOZOKU", "VARChar(20)"}};
    t["NDC"] = {{"NDC_ID", "FLOAT Not null"}, {"NDC", "VARChar(24)"}};
    t["kashibo"] = {{"AutoID", "Integer Primary key Autoincrement"}, {"BOOK_ID", "INTEGER"}, {"NAME_ID", "VARChar(6)"},
                    {"henkyakuyotei", "DateTime"}, {"kashiFlg", "VarChar(1)"}, {"seitoNo", "VARChar(5)"},
                    {"kashidashibi", "DateTime"}, {"henkyakubi", "DateTime"}, {"ISBN_ID", "VARChar(15)"}};
    t["Name"] = {{"NAME_ID", "VARChar(6) Not null"}, {"seito_No", "VARChar(6)"}, {"sex", "SMALLINT"},
                 {"NAME", "VARChar(40)"}, {"mihenkyakuSU", "SMALLINT"}, {"Seito_NO2", "VARChar(6)"},
                 {"PostNo", "VARChar(10)"}, {"Adress", "VARChar(40)"}, {"Tel", "VARChar(15)"}, {"syozoku_ID", "INTEGER"}};
    t["yoyaku"] = {{"Book_ID", "INTEGER"}, {"yoyaku_No", "INTEGER"}, {"Name_ID", "VARChar(6)"}, {"Seito_No", "VARChar(6)"},
                   {"Name", "VARChar(40)"}, {"yoyakubi", "DateTime"}, {"ISBN_ID", "VARChar(15)"},
                   {"yoyakuDTime", "TIMESTAMP"}, {"Memo", "VARChar(40)"}};
    // The loops give A1 to A4, N1 to N4, B1 to B4 and D1 to D4, so Reg has 17 columns with ID.
    // SQLite takes AUTOINC as a mere type name and numbers nothing by it, which is why rows of Reg
    // are inserted with their ID spelled out.
    Columns reg{{"ID", "AUTOINC"}};
    for (const char* p : {"A", "N", "B", "D"})
        for (int i = 1; i <= 4; ++i)
            reg.append({QString("%1%2").arg(p).arg(i),
                        *p == 'A' ? "VARChar(10)" : *p == 'N' ? "INTEGER" : *p == 'B' ? "VARChar(100)" : "DateTime"});
    t["Reg"] = reg;
    t["WK01"] = {{"BOOK_ID", "INTEGER"}, {"syomei", "VARChar(30)"}};
    return t;
}

// The workstation's tables as declared today. The tests of older layouts also build their old Head
// and Regist from this map, by dropping the first or last columns or narrowing types, so a change
// of order or type here changes those starting points too.
QMap<QString, Columns> workstationTables() {
    QMap<QString, Columns> t;
    t["chk"] = {{"f1", "INTEGER PRIMARY KEY"}, {"f2", "INTEGER"}, {"F3", "INTEGER"}, {"f4", "INTEGER"}, {"f5", "INTEGER"}};
    t["wk"] = {{"syomei", "VARChar(100)"}, {"cyosya", "VARChar(100)"}, {"publisher", "Char(100)"},
               {"URL", "VARChar(100)"}, {"ISBN", "VARChar(100)"}};
    t["Head"] = {{"ID", "INT PRIMARY KEY"}, {"meisyou", "VARChar(100)"}, {"daihyou", "VARChar(20)"},
                 {"PostNo", "VARChar(15)"}, {"jyusyo", "VARChar(100)"}, {"tel", "VARChar(15)"}, {"PM1", "INTEGER"},
                 {"PM2", "INTEGER"}, {"PM3", "INTEGER"}, {"PM4", "INTEGER"}, {"PM5", "INTEGER"}, {"nendo", "INTEGER"},
                 {"PathName1", "VARChar(100)"}, {"PathName2", "VARChar(100)"}, {"date1", "DateTime"},
                 {"date2", "DateTime"}, {"kashisuu", "INTEGER"}, {"seito_No1", "VARChar(5)"},
                 {"seito_No2", "VARChar(5)"}, {"UserName", "VARChar(100)"}, {"UserPW", "VARChar(100)"},
                 {"HostName", "VARChar(100)"}, {"portNo", "INTEGER"}, {"DataBaseName", "VARChar(100)"},
                 {"PM8", "INTEGER"}, {"PM9", "INTEGER"}, {"PM10", "INTEGER"}, {"PathName3", "VARChar(100)"},
                 {"PathName4", "VARChar(100)"}};
    // ID, then ten each of S, P, F and D, then two text columns: 43 in all. The later columns
    // image and strtxt therefore stand at positions 41 and 42, which the test of the older Regist
    // counts on.
    Columns regist{{"ID", "INTEGER"}};
    for (const char* p : {"S", "P", "F", "D"})
        for (int i = 1; i <= 10; ++i)
            regist.append({QString("%1%2").arg(p).arg(i),
                           *p == 'S' ? "VARCHAR(50)" : *p == 'P' ? "INTEGER" : *p == 'F' ? "FLOAT" : "DateTime"});
    regist.append({{"image", "TEXT"}, {"strtxt", "TEXT"}});
    t["Regist"] = regist;
    return t;
}

// Every column in order with its declared type, and the type written as
// given in the creation statement (Head with its identifiers quoted).
void checkTables(Connection& c, const QMap<QString, Columns>& tables) {
    // A failed check in here returns from this helper only. Qt Test marks the test as failed, but
    // the caller goes on with its next line, and the tables after the failing one are not looked
    // at.
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        const QString table = it.key();
        // sqlite_master keeps the text of the creation statement, which is the one place where
        // constraints and the original spelling can still be read. An empty result means that the
        // table does not exist.
        const QString sql = c.scalar("SELECT sql FROM sqlite_master WHERE type='table' AND name=:t", {{"t", table}}).toString();
        QVERIFY2(!sql.isEmpty(), qPrintable(table));
        const auto info = c.query("SELECT name, type FROM pragma_table_info(:t) ORDER BY cid", {{"t", table}});
        // Comes before the loop because the loop indexes the expected list with the positions of
        // the actual one.
        QCOMPARE(info.size(), it.value().size());
        for (int i = 0; i < info.size(); ++i) {
            const auto& [name, type] = it.value().at(i);
            QCOMPARE(info.at(i).text(0), name);
            QVERIFY2(type.startsWith(info.at(i).text(1), Qt::CaseInsensitive), qPrintable(table + "." + name));
            // For Head the text looked for is "HostName" VARChar(100) with the quotes around the
            // name, for other tables HKN VARChar(24) without them. This comparison respects case,
            // unlike the one above.
            const QString written = table == "Head" ? QString("\"%1\" %2").arg(name, type) : QString("%1 %2").arg(name, type);
            QVERIFY2(sql.contains(written), qPrintable(table + ": " + written));
        }
    }
}

// Schema and every row of a database, for before/after comparison.
QString dump(Connection& c) {
    // Two dumps are equal only if the schema and the rows are, so a test can show that a pass
    // changed nothing without naming tables. Rows come in rowid order, hence a row deleted and
    // inserted again under another rowid can show as well.
    QString out;
    // Sorted by type and name so that the text does not depend on the order in which objects were
    // created. Indexes are listed too, with an empty statement for those SQLite makes by itself.
    for (const auto& m : c.query("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")) {
        out += m.text(0) + " " + m.text(1) + ": " + m.text(2) + "\n";
        // An index has no rows to select, so its schema line is enough.
        if (m.text(0) != "table") continue;
        for (const auto& r : c.query(QString("SELECT * FROM \"%1\" ORDER BY rowid").arg(m.text(1)))) {
            QStringList v;
            // NULL is written as a word to keep it apart from empty text; a pass that turned one
            // into the other would otherwise go unnoticed.
            for (int i = 0; i < r.size(); ++i) v << (r.value(i).isNull() ? "NULL" : r.text(i));
            out += "  " + v.join("|") + "\n";
        }
    }
    return out;
}

// Replaces a file that is already there. The bytes are on disk when the function returns, since
// the QFile closes at the end of its scope, so the desk can read the file straight away.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A library file built before the desk opens it.
void prepareLibrary(TestDesk& t, const QString& sql) {
    // Has to run before openLibrary, under the very file name the desk uses. The desk then meets
    // existing tables and has to upgrade them instead of creating its own.
    Connection c;
    c.setDatabase(t.dataFolder() + "KivoData.db3");
    c.execute(sql);
}

// Column names in table order. Columns added by ALTER TABLE go to the end, so mid(n) on a table
// that began with n columns gives just what an upgrade added.
QStringList columnsOf(Connection& c, const QString& table) {
    QStringList out;
    for (const auto& r : c.query("SELECT name FROM pragma_table_info(:t) ORDER BY cid", {{"t", table}})) out << r.text(0);
    return out;
}

}  // namespace

// Qt Test runs the slots in the order declared and repeats a test for the rows of its _data
// function. Each test builds its own TestDesk with its own databases, so none depends on what
// another left behind. The usual path is: put a database or a file in place, call openLibrary or
// MakeHead and MakeTBL, then read the result with SQL.
class tst_schema : public QObject {
    Q_OBJECT
private slots:
    void freshFoldersGetEveryTableAsDeclared();
    void freshLibraryIsSeeded();
    void secondRunChangesNothing();
    void newSettingsRecord_data();
    void newSettingsRecord();
    void settingsRecordWithNameIsKept();
    void headWithoutIdIsCopiedByPosition();
    void headWithNarrowHostNameIsRebuilt();
    void registGetsItsLaterColumns();
    void olderLibraryIsUpgraded();
    void bookUpgradeErrorShowsMessageAndGoesOn();
    void ledgerDates_data();
    void ledgerDates();
    void ledgerDatesAsTheThreeStatements();
    void ledgerDatesWrittenByAnotherDesk();
    void userScheme_data();
    void userScheme();
    void isbnKeyLengthOfLibraryWithBooks_data();
    void isbnKeyLengthOfLibraryWithBooks();
    void ndcFile_data();
    void ndcFile();
    void ndcBadLineStopsTheRun();
    void missingLibraryFolderFails();
};

// Compares the result of a first start with the two tables of expected columns, then the indexes.
// A new index on a library table has to be entered in the list below or this test fails.
void tst_schema::freshFoldersGetEveryTableAsDeclared() {
    TestDesk t;
    t.openLibrary();
    checkTables(t.lib(), libraryTables());
    checkTables(t.hm(), workstationTables());
    QCOMPARE(t.lib().scalar("SELECT COUNT(*) FROM NDC").toInt(), 0);  // no NDC.CSV in the working folder
    QStringList indexes;
    // Indexes that SQLite creates on its own for a primary key have no statement, and the
    // condition on sql leaves them out. The sort is by bytes, capitals before small letters, so
    // "ISBN Book" comes first and new names belong at their place in that order.
    for (const auto& r : t.lib().query("SELECT name || ' ' || tbl_name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY 1"))
        indexes << r.text(0);
    QCOMPARE(indexes, (QStringList{"ISBN Book", "enchou_AutoID enchou", "kashibo_BOOK_ID_kashiFlg kashibo", "kashibo_NAME_ID_kashiFlg kashibo",
                                   "kashibo_dates_with_time kashibo", "kashibo_henkyaku_day kashibo", "kashibo_kashidashi_day kashibo",
                                   "kashibo_open_due kashibo", "key1 Book", "key2 Book", "seito_No Name",
                                   "tenken_one_open Tenken", "tokusoku_AutoID tokusoku", "yoyaku_ISBN_ID_key yoyaku"}));
    // The lookups by book and by user use their indexes.
    const QString plan = t.lib().query("EXPLAIN QUERY PLAN SELECT * FROM kashibo WHERE kashiFlg=1 AND Book_ID=5").first().text("detail");
    // An index that exists but does not fit the query would pass the list above; the plan shows
    // that SQLite picks it. The number 1 is compared with a text column here, and SQLite converts
    // the number, not the column, so the index stays usable.
    QVERIFY2(plan.contains("kashibo_BOOK_ID_kashiFlg"), qPrintable(plan));
}

// Seeding takes place inside openLibrary, so the NDC.CSV has to be in the working folder before
// that call. Its first line is a heading and must not become a row; of the two others one is bare
// and one is quoted, and both must be read.
void tst_schema::freshLibraryIsSeeded() {
    TestDesk t;
    writeFile(t.workFolder() + "NDC.CSV", QString::fromUtf8("NDC,名称\r\n0,総記\r\n\"913.6\",\"日本文学\"\r\n").toUtf8());
    t.openLibrary();
    Connection& lib = t.lib();
    // The inner SELECT does the sorting, because group_concat by itself promises no order.
    QCOMPARE(lib.scalar("SELECT group_concat(ID) FROM (SELECT ID FROM Reg ORDER BY ID)").toString(), QString("1,2,3,4,5,6,7,8,9,10"));
    // Row 2 holds the ISBN key length in N3. The setting checked two lines below must agree with
    // it, since both are filled during the same start.
    QCOMPARE(lib.scalar("SELECT N3 FROM Reg WHERE ID=2").toInt(), 13);
    // Row 10 holds the user scheme in N1, which the userScheme test covers for values already
    // stored.
    QCOMPARE(lib.scalar("SELECT N1 FROM Reg WHERE ID=10").toInt(), 4);
    QCOMPARE(t.desk->settings.isbnKeyLength, 13);
    QStringList colours;
    for (const auto& r : lib.query("SELECT ID, colorCD FROM ColorTbl ORDER BY ID")) colours << r.text(0) + "=" + r.text(1);
    // IDs 0 to 20, thus 21 rows. The first 13 have the numbers listed next, and the eight from 13
    // to 20 share a single one.
    QCOMPARE(colours.size(), 21);
    QCOMPARE(colours.mid(0, 13).join(" "), QString("0=0 1=16711680 2=33023 3=16776960 4=4426932 5=65535 6=8421504 "
                                                   "7=65280 8=128 9=255 10=32768 11=8421376 12=16711808"));
    for (int i = 13; i <= 20; ++i) QCOMPARE(colours.at(i), QString("%1=16777215").arg(i));
    // Reads a code table as "code:name" pairs in code order. The table name goes into the text
    // with arg() because SQL cannot bind a name as a parameter.
    auto codes = [&](const QString& table) {
        QStringList out;
        for (const auto& r : lib.query(QString("SELECT * FROM %1 ORDER BY 1").arg(table))) out << r.text(0) + ":" + r.text(1);
        return out.join(" ");
    };
    QCOMPARE(codes("HKN"), QString::fromUtf8("1:図書室 2:書庫１ 3:書庫２"));
    QCOMPARE(codes("UKEIRE"), QString::fromUtf8("1:ＡＡ書店 2:ＢＢ書店 3:ＣＣ書店"));
    QCOMPARE(codes("ZAIGEN"), QString::fromUtf8("1:一般消耗品費 2:備品費 3:寄　贈"));
    QCOMPARE(codes("NDC"), QString::fromUtf8("0:総記 913.6:日本文学"));
    // A text "913.6" would look the same in the comparison above; typeof tells that the code from
    // the file was stored as a number.
    QCOMPARE(lib.scalar("SELECT typeof(NDC_ID) FROM NDC WHERE NDC_ID=913.6").toString(), QString("real"));
    // SYOZOKU is created but gets no rows of its own.
    QCOMPARE(codes("SYOZOKU"), QString());
    QVERIFY(t.script.messages.isEmpty());
}

// Creation and upgrade run at every start, so they must leave a finished database exactly as it
// is. The NDC.CSV is still in the folder during the second run: importing it again would show up
// in the dump.
void tst_schema::secondRunChangesNothing() {
    TestDesk t;
    writeFile(t.workFolder() + "NDC.CSV", QByteArray("h\n1,a\n2,b\n"));
    t.openLibrary();
    // A settings record without an organisation name gets its defaults at every start.
    t.hm().execute(QString::fromUtf8("UPDATE Head SET meisyou='東中学校'"));
    const QString lib = dump(t.lib()), hm = dump(t.hm());
    // Another date, in another school year and calendar year, brings out defaults that depend on
    // the day: if the second run filled nendo, date1 or date2 afresh, the dumps would differ.
    t.desk->clock.set(QDate(2026, 1, 5));
    t.desk->makeTable.MakeHead();
    t.desk->makeTable.MakeTBL();
    QCOMPARE(dump(t.lib()), lib);
    QCOMPARE(dump(t.hm()), hm);
}

// The year in nendo changes on 1 April. January to March still count to the year before, so 31
// March 2025 gives 2024 and the next day gives 2025; 31 December 2025 stays in 2025.
void tst_schema::newSettingsRecord_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("nendo");
    QTest::newRow("31 March") << QDate(2025, 3, 31) << 2024;
    QTest::newRow("1 April") << QDate(2025, 4, 1) << 2025;
    QTest::newRow("1 January") << QDate(2025, 1, 1) << 2024;
    QTest::newRow("31 December") << QDate(2025, 12, 31) << 2025;
}

// Head has a row without an organisation name. MakeHead has to fill that row with defaults, keep
// the path in it, and add no second row.
void tst_schema::newSettingsRecord() {
    QFETCH(QDate, today);
    QFETCH(int, nendo);
    TestDesk t;
    // The start-up stores the data path into the empty table before MakeHead.
    t.hm().execute("INSERT INTO Head (PathName1, PM1) VALUES ('/lib/', 9)");
    // Set before MakeHead, which takes nendo, date1 and date2 from the desk's clock.
    t.desk->clock.set(today);
    t.desk->makeTable.MakeHead();
    const auto head = t.hm().query("SELECT * FROM Head");
    QCOMPARE(head.size(), 1);
    const auto& r = head.first();
    QCOMPARE(r.integer("nendo"), qint64(nendo));
    // The row was inserted with 9 here, so the default replaces a stored value and does not merely
    // fill a NULL. PathName1 is the counterpart further down: it keeps what was stored.
    QCOMPARE(r.integer("PM1"), qint64(5));
    // No code of its own: the default code applies, and no code is stored.
    QVERIFY(r.isNull("PM5"));
    QVERIFY(AccessCodes::isDeskCode(t.hm(), "1234"));
    QCOMPARE(r.integer("kashisuu"), qint64(5));
    QCOMPARE(r.text("date1"), today.toString(Qt::ISODate));
    QCOMPARE(r.text("date2"), today.toString(Qt::ISODate));
    QCOMPARE(r.text("PathName1"), QString("/lib/"));
    // The ID stays NULL. That is possible because the column is declared INT PRIMARY KEY; only
    // INTEGER PRIMARY KEY would make it the rowid and number it.
    QVERIFY(r.isNull("ID"));
}

// A name in meisyou marks the record as in use, and MakeHead then leaves its values alone, apart
// from the code in PM5.
void tst_schema::settingsRecordWithNameIsKept() {
    TestDesk t;
    t.hm().execute(QString::fromUtf8("INSERT INTO Head (meisyou, PM1, PM5, nendo, kashisuu) VALUES ('第一中学校', 14, 4321, 2020, 3)"));
    t.desk->makeTable.MakeHead();
    const auto r = t.hm().query("SELECT * FROM Head").first();
    QCOMPARE(r.integer("PM1"), qint64(14));
    // The clear code of an older version becomes its slow hash.
    QVERIFY(AccessCodes::matchesSlowHash(r.text("PM5"), "4321"));
    // Makes sure that the clear digits do not survive anywhere within the stored text. PM5 is
    // declared INTEGER, but SQLite keeps text that is no number as text in such a column.
    QVERIFY(!r.text("PM5").contains("4321"));
    QVERIFY(AccessCodes::isDeskCode(t.hm(), "4321"));
    QCOMPARE(r.integer("nendo"), qint64(2020));
    QCOMPARE(r.integer("kashisuu"), qint64(3));
    // A NULL is not topped up either: the default dates go only into a record without a name.
    QVERIFY(r.isNull("date1"));
}

// The old table has no ID, and its values are carried over by position, one place to the right.
// The filled columns are spread from the second to the last one, so a shift by one place would put
// a value where the checks do not expect it.
void tst_schema::headWithoutIdIsCopiedByPosition() {
    TestDesk t;
    // The older settings table: the current columns after ID, in the same order.
    QStringList cols;
    const Columns oldHead = workstationTables()["Head"];
    // mid(1) skips ID and leaves the others in today's order, which a copy by position depends on.
    for (const auto& c : oldHead.mid(1)) cols << c.first + " " + c.second;
    t.hm().execute("DROP TABLE Head; CREATE TABLE Head (" + cols.join(", ") + ")");
    t.hm().execute(QString::fromUtf8("INSERT INTO Head (meisyou, PM1, PM5, nendo, PathName1, kashisuu, PathName4) "
                                     "VALUES ('北小学校', 7, 2468, 2019, '/srv/lib/', 4, 'pw')"));
    t.desk->makeTable.MakeHead();
    const auto head = t.hm().query("SELECT * FROM Head");
    QCOMPARE(head.size(), 1);
    const auto& r = head.first();
    // Unlike a record that was filled with defaults in place, the copied one gets ID 1.
    QCOMPARE(r.integer("ID"), qint64(1));
    QCOMPARE(r.text("meisyou"), QString::fromUtf8("北小学校"));
    QCOMPARE(r.integer("PM1"), qint64(7));
    QVERIFY(AccessCodes::matchesSlowHash(r.text("PM5"), "2468"));
    QCOMPARE(r.integer("nendo"), qint64(2019));
    QCOMPARE(r.text("PathName1"), QString("/srv/lib/"));
    QCOMPARE(r.integer("kashisuu"), qint64(4));
    QCOMPARE(r.text("PathName4"), QString("pw"));
    // The rebuild leaves a table Head_aa in the database, and the new Head stands beside it.
    QVERIFY(t.hm().hasTable("Head_aa"));
    checkTables(t.hm(), workstationTables());
}

// A Head whose HostName is declared too narrow is built anew. SQLite does not enforce such
// lengths, so only the declared text tells the old layout from the new; values would fit in
// either.
void tst_schema::headWithNarrowHostNameIsRebuilt() {
    TestDesk t;
    QStringList cols;
    // Held in a local because operator[] returns a reference into a temporary map. A range-for
    // directly on that expression would walk a list already destroyed.
    const Columns oldHead = workstationTables()["Head"];
    for (auto c : oldHead) {
        // Narrows every column of 100 characters, HostName among them. The loop variable is a
        // copy, so the expected layout itself stays as it is for checkTables.
        c.second.replace("VARChar(100)", "VARChar(20)");
        cols << QString("\"%1\" %2").arg(c.first, c.second);
    }
    t.hm().execute("DROP TABLE Head; CREATE TABLE \"Head\" (" + cols.join(", ") + ")");
    t.hm().execute(QString::fromUtf8("INSERT INTO Head (ID, meisyou, PM1, HostName, PathName1) VALUES (1, '南高校', 10, 'srv', '/data/')"));
    t.desk->makeTable.MakeHead();
    QCOMPARE(t.hm().declaredType("Head", "HostName"), QString("VARChar(100)"));
    const auto r = t.hm().query("SELECT * FROM Head").first();
    QCOMPARE(r.text("meisyou"), QString::fromUtf8("南高校"));
    QCOMPARE(r.integer("PM1"), qint64(10));
    QCOMPARE(r.text("HostName"), QString("srv"));
    QCOMPARE(r.text("PathName1"), QString("/data/"));
    QVERIFY(t.hm().hasTable("Head_old"));
    // The rebuild must have ended its transaction; one left open would hold back the writes that
    // follow on this connection.
    QVERIFY(!t.hm().inTransaction());
    checkTables(t.hm(), workstationTables());
}

// A Regist without its last two columns gets them by upgrade, and its row stays.
void tst_schema::registGetsItsLaterColumns() {
    TestDesk t;
    // The older layout: every column but the last two.
    QStringList cols;
    const Columns regist = workstationTables()["Regist"];
    // Size 43 less 2 leaves ID and the 40 numbered columns.
    for (const auto& c : regist.mid(0, regist.size() - 2)) cols << c.first + " " + c.second;
    t.hm().execute("DROP TABLE Regist; CREATE TABLE Regist (" + cols.join(", ") + ", PRIMARY KEY (ID));"
                   "INSERT INTO Regist (ID, P2) VALUES (50, 1)");
    t.desk->makeTable.MakeHead();
    // The upgrade spells the name Strtxt while a fresh table has strtxt. SQLite ignores case in
    // column names, so queries work on both, but a comparison of strings as here does not.
    QCOMPARE(columnsOf(t.hm(), "Regist").mid(41), (QStringList{"image", "Strtxt"}));
    QCOMPARE(t.hm().scalar("SELECT P2 FROM Regist WHERE ID=50").toInt(), 1);
}

// Takes a library with cut-down tables through one start: columns are added, data and set options
// are kept, and what a library lacks altogether is created and seeded.
void tst_schema::olderLibraryIsUpgraded() {
    TestDesk t;
    prepareLibrary(t, QString::fromUtf8(
        "CREATE TABLE Book (BOOK_ID INTEGER Not null, tourokubi DateTime, syomei2 VARChar(60), NDC_ID real,"
        "  HKN_ID INTEGER, kashidashiF BOOLEAN, yoyakuF BOOLEAN, kintaiF BOOLEAN, haikiF BOOLEAN, PRIMARY KEY (BOOK_ID));"
        "INSERT INTO Book (BOOK_ID, syomei2) VALUES (1, '坊っちゃん');"
        "CREATE TABLE kashibo (AutoID Integer Primary key Autoincrement, BOOK_ID INTEGER, NAME_ID VARChar(6),"
        "  henkyakuyotei DateTime, kashiFlg VarChar(1), seitoNo VARChar(5), kashidashibi DateTime, henkyakubi DateTime);"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, kashidashibi) VALUES (1, '000123', '1', '2024-05-10 14:30:00');"
        "CREATE TABLE Reg (ID AUTOINC, A1 VARChar(10), A2 VARChar(10), A3 VARChar(10), A4 VARChar(10),"
        "  N1 INTEGER, N2 INTEGER, N3 INTEGER, N4 INTEGER, B1 VARChar(100), B2 VARChar(100), B3 VARChar(100),"
        "  B4 VARChar(100), PRIMARY KEY (ID));"
        "INSERT INTO Reg (ID, N1) VALUES (2, 14); INSERT INTO Reg (ID, N1) VALUES (10, 5);"
        "CREATE TABLE Name (NAME_ID VARChar(6) Not null, seito_No VARChar(6), sex SMALLINT, NAME VARChar(40),"
        "  mihenkyakuSU SMALLINT, PRIMARY KEY (NAME_ID));"
        "INSERT INTO Name VALUES ('000123', '10102', 1, '山田太郎', 1);"
        "CREATE TABLE yoyaku (Book_ID INTEGER, yoyaku_No INTEGER, Name_ID VARChar(6), Seito_No VARChar(6),"
        "  Name VARChar(40), yoyakubi DateTime, PRIMARY KEY (Book_ID, yoyaku_No));"
        "INSERT INTO yoyaku VALUES (1, 1, '000123', '10102', '山田太郎', '2024-05-01');"));
    t.openLibrary();
    Connection& lib = t.lib();
    QVERIFY(t.script.messages.isEmpty());
    auto type = [&](const char* table, const char* column) { return lib.declaredType(table, column); };
    // The old Book had nine columns, so what was added starts at position 9. The list is exact:
    // columns such as syomei1, which this Book lacks as well, are not added.
    QCOMPARE(columnsOf(lib, "Book").mid(9),
             (QStringList{"sakujoF", "count", "key1", "key2", "ISBN", "yobi1_ID", "yobi2_ID", "yobi3_ID", "yobi4_ID",
                          "yobi5_ID", "haiki_date", "URL"}));
    // Added columns are declared in other words than in a new library, for example Char(30)
    // against VARChar(30) for key1 and Date against DateTime for haiki_date. That is why the types
    // are checked one by one here and not with checkTables.
    QCOMPARE(type("Book", "sakujoF"), QString("Boolean"));
    QCOMPARE(type("Book", "key1"), QString("Char(30)"));
    QCOMPARE(type("Book", "ISBN"), QString("Char(15)"));
    QCOMPARE(type("Book", "yobi5_ID").toLower(), QString("integer"));
    QCOMPARE(type("Book", "haiki_date"), QString("Date"));
    QCOMPARE(type("Book", "URL"), QString("char(100)"));
    QCOMPARE(type("kashibo", "ISBN_ID"), QString("Char(15)"));
    // Thirteen columns were there before: ID and four each of A, N and B.
    QCOMPARE(columnsOf(lib, "Reg").mid(13), (QStringList{"D1", "D2", "D3", "D4"}));
    QCOMPARE(columnsOf(lib, "Name").mid(5), (QStringList{"Seito_No2", "PostNo", "Adress", "Tel", "syozoku_ID"}));
    QCOMPARE(type("Name", "Tel"), QString("char(15)"));
    QCOMPARE(columnsOf(lib, "yoyaku").mid(6), (QStringList{"ISBN_ID", "yoyakuDTime", "Memo"}));
    QCOMPARE(type("yoyaku", "ISBN_ID"), QString("CHARACTER(15)"));
    QCOMPARE(type("yoyaku", "Memo"), QString("Character(40)"));
    // ISBN_ID is an index of upgraded libraries only; the list for a fresh library in the first
    // test does not have it.
    for (const char* index : {"ISBN_ID", "key1", "key2", "ISBN", "yoyaku_ISBN_ID_key", "kashibo_BOOK_ID_kashiFlg"})
        QVERIFY2(lib.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name=:n", {{"n", index}}).toInt() == 1,
                 index);
    // The data stays; the option rows, the ledger dates and the seeding follow.
    QCOMPARE(lib.scalar("SELECT syomei2 FROM Book WHERE BOOK_ID=1").toString(), QString::fromUtf8("坊っちゃん"));
    // The stored loan date was 2024-05-10 14:30:00, so the pass over the ledger ran in the same
    // start.
    QCOMPARE(lib.scalar("SELECT kashidashibi FROM kashibo").toString(), QString("2024-05-10"));
    QCOMPARE(lib.scalar("SELECT NAME FROM Name").toString(), QString::fromUtf8("山田太郎"));
    // Rows 2 and 10 were there, and the eight others have been added around them.
    QCOMPARE(lib.scalar("SELECT COUNT(*) FROM Reg").toInt(), 10);
    QCOMPARE(lib.scalar("SELECT N1 FROM Reg WHERE ID=2").toInt(), 14);
    QCOMPARE(lib.scalar("SELECT N1 FROM Reg WHERE ID=10").toInt(), 5);
    // Row 2 existed, so its empty N3 is not set to the 13 a new library gets. The key length then
    // falls to 12, as checked in the next line, and keys already stored in the library keep their
    // length.
    QVERIFY(lib.scalar("SELECT N3 FROM Reg WHERE ID=2").isNull());
    QCOMPARE(t.desk->settings.isbnKeyLength, 12);
    QCOMPARE(lib.scalar("SELECT COUNT(*) FROM ColorTbl").toInt(), 21);  // no colours yet: the seeding runs
    QCOMPARE(lib.scalar("SELECT COUNT(*) FROM HKN").toInt(), 3);
    // The upgraded file is stable too.
    const QString before = dump(lib);
    // A second run has to recognise the upgraded layout, different type texts included, and must
    // not add or seed again.
    t.desk->makeTable.MakeTBL();
    QCOMPARE(dump(lib), before);
}

// A failing step in the upgrade of Book must not stop the start. The layout here is one where key1
// is lacking, which calls for the step, while ISBN exists, which makes part of it fail.
void tst_schema::bookUpgradeErrorShowsMessageAndGoesOn() {
    TestDesk t;
    // A Book that has ISBN but not key1: adding ISBN again fails.
    prepareLibrary(t, "CREATE TABLE Book (BOOK_ID INTEGER Not null, syomei2 VARChar(60), ISBN VARChar(15), PRIMARY KEY (BOOK_ID));"
                      "CREATE TABLE Name (NAME_ID VARChar(6) Not null, seito_No VARChar(6), PRIMARY KEY (NAME_ID));");
    t.openLibrary();
    // One message in total: the columns after the failing one do not each bring up their own.
    QCOMPARE(t.script.texts(), QStringList{QString::fromUtf8("問題が発生しました。")});
    QVERIFY(t.lib().hasColumn("Book", "key2"));
    // The rest of Book waits for the versioned schema's step, which adds
    // each column the library lacks.
    QVERIFY(t.lib().hasColumn("Book", "yobi1_ID"));
    QVERIFY(t.lib().hasColumn("Book", "URL"));
    QVERIFY(t.lib().hasColumn("Name", "syozoku_ID"));  // name goes on
    // The prepared file had no Reg at all, so creation of new tables also went on after the error.
    QVERIFY(t.lib().hasColumn("Reg", "D1"));
}

// Pairs of a stored value and what must be there after the pass. The hour decides: a time is cut
// from 01:00 on, while one at hour 00 stays with its date, as with 00:30:00.
void tst_schema::ledgerDates_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("after");
    QTest::newRow("afternoon is cut") << QVariant("2024-05-10 14:30:00") << QVariant("2024-05-10");
    QTest::newRow("morning is cut") << QVariant("2024-05-10 09:00:00") << QVariant("2024-05-10");
    QTest::newRow("hour 00 is kept") << QVariant("2024-05-10 00:30:00") << QVariant("2024-05-10 00:30:00");
    QTest::newRow("date alone") << QVariant("2024-05-10") << QVariant("2024-05-10");
    QTest::newRow("NULL") << QVariant() << QVariant();
}

void tst_schema::ledgerDates() {
    QFETCH(QVariant, stored);
    QFETCH(QVariant, after);
    TestDesk t;
    t.openLibrary();
    // Inserted after openLibrary, whose own pass is over by then; the MakeTBL below is the one
    // under test. The three date columns get the same value because the rule has to hold in all of
    // them.
    t.lib().execute("INSERT INTO kashibo (BOOK_ID, kashidashibi, henkyakuyotei, henkyakubi) VALUES (1, :d, :d, :d)",
                    {{"d", stored}});
    t.desk->makeTable.MakeTBL();
    const auto r = t.lib().query("SELECT kashidashibi, henkyakuyotei, henkyakubi FROM kashibo").first();
    for (int i = 0; i < 3; ++i) QCOMPARE(r.value(i), after);
}

// Every kind of value the ledger's date columns meet, each in every column
// and beside different neighbours. A copy of the ledger gets the three
// statements the schema pass has always run; the ledger gets the pass.
// Both must end up the same, value and storage class.
void tst_schema::ledgerDatesAsTheThreeStatements() {
    // The three statements are the reference: whatever they do to an odd value is what the pass
    // must do, even where the result looks strange.
    TestDesk t;
    t.openLibrary();
    Connection& lib = t.lib();
    const QVariantList values{
        "2024-05-10 14:30:00",        // cut
        "2024-05-10 00:30:00",        // hour 00: kept
        QVariant(),                   // NULL
        "2024-05-10",                 // date only
        "2024-05-10 09:00",           // without seconds: cut
        "2024-05-10T14:30:00",        // T separator: cut
        "2024-05-10 14:30:00.250",    // fraction: cut
        "2024-05-10 23:30:00+09:00",  // zone: 14:30 UTC, cut
        "2024-05-10 08:30:00+09:00",  // zone: 23:30 the day before, cut to that day
        "2024-05-10 00:30:00Z",       // hour 00 in UTC: kept
        "14:30",                      // time alone: becomes 2000-01-01
        "14:30:00.5",                 // ten characters, yet a time: cut
        "1430-05-10",                 // ten characters, a plain date: kept
        "00:30:00",                   // time alone at hour 00: kept
        "2024-13-10",                 // no date: kept
        "2024-02-31",                 // rolls over, but no time: kept
        "2024-02-31 10:00:00",        // rolls over to March: cut
        "2024/05/10 14:30:00",        // slashes: no date, kept
        " 2024-05-10 14:30:00",       // leading blank: no date, kept
        "2024-05-10 14:30:00 ",       // trailing blank: cut
        "",                           // empty text
        "abc",
        2460441.1,   // Julian day number with a time: cut
        2460441.5,   // Julian day number at midnight: kept
        45000,       // an integer is a Julian day number too (noon): cut
        QVariant(0), // noon of day 0: cut
    };
    // There are 26 values and as many rows. Row i holds values i, i+1 and i+3, wrapping at the
    // end, so row 0 has entries 0, 1 and 3 and row 25 has entries 25, 0 and 2. Each value thus
    // passes once through every column, next to a value to cut in some rows and one to keep in
    // others.
    const int n = values.size();
    for (int i = 0; i < n; ++i)
        lib.execute("INSERT INTO kashibo (BOOK_ID, kashidashibi, henkyakuyotei, henkyakubi) VALUES (:i, :a, :b, :c)",
                    {{"i", i}, {"a", values.at(i)}, {"b", values.at((i + 1) % n)}, {"c", values.at((i + 3) % n)}});
    // The copy declares its date columns DateTime like the ledger, so that SQLite converts values
    // on storing by the same rules. AutoID is copied along to let both tables be read in the same
    // order.
    lib.execute("CREATE TABLE ref (AutoID INTEGER PRIMARY KEY, henkyakuyotei DateTime, kashidashibi DateTime,"
                " henkyakubi DateTime);"
                "INSERT INTO ref SELECT AutoID, henkyakuyotei, kashidashibi, henkyakubi FROM kashibo;");
    // quote() makes the storage class visible: text comes in quotes, numbers come bare, and NULL
    // differs from ''. Without it a number turned into text would pass as equal.
    auto rows = [&](const char* table) {
        QStringList out;
        for (const auto& r : lib.query(QString("SELECT quote(kashidashibi), quote(henkyakuyotei), quote(henkyakubi) "
                                               "FROM %1 ORDER BY AutoID").arg(table)))
            out << r.text(0) + " | " + r.text(1) + " | " + r.text(2);
        return out;
    };
    const QStringList before = rows("ref");
    // The same statements, turned to the copy by swapping the table name. They run before MakeTBL,
    // which works on kashibo alone, so neither table affects the other.
    lib.execute(QString(store::LedgerDates::Statements).replace("kashibo", "ref"));
    t.desk->makeTable.MakeTBL();

    const QStringList expected = rows("ref");
    QCOMPARE(rows("kashibo"), expected);
    // The cases that matter most, spelled out; and the ledger did change.
    const auto first = lib.query("SELECT kashidashibi FROM kashibo ORDER BY AutoID LIMIT 4");
    QCOMPARE(first.at(0).value(0), QVariant("2024-05-10"));
    QCOMPARE(first.at(1).value(0), QVariant("2024-05-10 00:30:00"));
    QVERIFY(first.at(2).isNull("kashidashibi"));
    QCOMPARE(first.at(3).value(0), QVariant("2024-05-10"));
    // Equality alone would also hold if neither side did anything. At least 13 of the 26 rows must
    // therefore have changed.
    int changed = 0;
    for (int i = 0; i < n; ++i) changed += before.at(i) != expected.at(i);
    QVERIFY2(changed >= n / 2, qPrintable(QString::number(changed)));

    // The read at every start goes through the index of the rows that may
    // hold a date-time, and only those rows are in it.
    const QString plan = lib.query("EXPLAIN QUERY PLAN " + store::LedgerDates::checkSql()).last().text("detail");
    QVERIFY2(plan.contains("kashibo_dates_with_time"), qPrintable(plan));
    // Two plain dates and a BOOK_ID that the rows above, numbered 0 to 25, do not use. This row
    // must not be in the index.
    lib.execute("INSERT INTO kashibo (BOOK_ID, kashidashibi, henkyakuyotei) VALUES (99, '2025-06-10', '2025-06-24')");
    // INDEXED BY makes SQLite use that index or fail, and NOT INDEXED makes it read the table.
    // SQLite takes a partial index only when the query's condition implies the index's own, so the
    // WHERE has to come from mayHoldTime() and not be worded anew.
    auto count = [&](const QString& from) {
        return lib.scalar("SELECT COUNT(*) FROM kashibo " + from + " WHERE " + store::LedgerDates::mayHoldTime()).toInt();
    };
    // Equal counts mean that the index leaves out no row the condition finds in the table.
    QCOMPARE(count("INDEXED BY kashibo_dates_with_time"), count("NOT INDEXED"));
    // Values that are kept with their time, such as those at hour 00, still meet the condition
    // after the pass. The comparison above is therefore not one of 0 with 0.
    QVERIFY(count("NOT INDEXED") > 0);
    QCOMPARE(lib.scalar("SELECT COUNT(*) FROM kashibo INDEXED BY kashibo_dates_with_time WHERE BOOK_ID=99 AND " +
                        store::LedgerDates::mayHoldTime()).toInt(), 0);

    // A ledger with nothing to cut is only read: the pass leaves the file
    // as it is, so a start takes no write lock for it.
    t.desk->makeTable.MakeTBL();
    // Dropping the copy writes to the file, so it has to come before the counter is read.
    lib.execute("DROP TABLE ref");
    const qint64 counter = store::LedgerDates::changeCounter(lib);
    // A counter that could not be read and came back as 0 both times would make the comparison
    // below pass without meaning anything.
    QVERIFY(counter > 0);
    t.desk->makeTable.MakeTBL();
    QCOMPARE(store::LedgerDates::changeCounter(lib), counter);
}

// The second pass of a start skips the read when the file has not been
// written since the first; a date-time that another desk writes in between
// is still cut.
void tst_schema::ledgerDatesWrittenByAnotherDesk() {
    TestDesk t;
    t.openLibrary();
    // A second connection to the same file stands for the other desk. Its write does not go
    // through the connection of the first, which can learn of it only from the file.
    Connection other;
    other.setDatabase(t.lib().database());
    other.execute("INSERT INTO kashibo (BOOK_ID, kashidashibi, henkyakuyotei) VALUES (7, '2024-05-10 14:30:00', "
                  "'2024-05-24 10:00:00')");
    t.desk->makeTable.MakeTBL();
    const auto r = t.lib().query("SELECT kashidashibi, henkyakuyotei FROM kashibo WHERE BOOK_ID=7").first();
    QCOMPARE(r.value(0), QVariant("2024-05-10"));
    QCOMPARE(r.value(1), QVariant("2024-05-24"));
    other.close();
}

// Only 4 and 5 are valid in N1 of row 10, and anything else becomes 4. The value in the library
// wins over the one in memory: 7 in the file with 5 in memory gives 4, not 5.
void tst_schema::userScheme_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("inMemory");
    QTest::addColumn<int>("expected");
    QTest::newRow("4 stays") << QVariant(4) << 0 << 4;
    QTest::newRow("5 stays at start-up") << QVariant(5) << 0 << 5;
    QTest::newRow("5 stays under 4 in memory") << QVariant(5) << 4 << 5;
    QTest::newRow("4 stays under 5 in memory") << QVariant(4) << 5 << 4;
    QTest::newRow("NULL becomes 4") << QVariant() << 0 << 4;
    QTest::newRow("other becomes 4") << QVariant(7) << 5 << 4;
    QTest::newRow("empty text becomes 4") << QVariant("") << 0 << 4;
}

void tst_schema::userScheme() {
    QFETCH(QVariant, stored);
    QFETCH(int, inMemory);
    QFETCH(int, expected);
    TestDesk t;
    // Reg is made with its full set of columns, so the only thing open for the start to correct is
    // the value in row 10.
    prepareLibrary(t, "CREATE TABLE Reg (ID AUTOINC, A1 VARChar(10), A2 VARChar(10), A3 VARChar(10), A4 VARChar(10),"
                      " N1 INTEGER, N2 INTEGER, N3 INTEGER, N4 INTEGER, B1 VARChar(100), B2 VARChar(100), B3 VARChar(100),"
                      " B4 VARChar(100), D1 DateTime, D2 DateTime, D3 DateTime, D4 DateTime, PRIMARY KEY (ID))");
    {
        // In a scope of its own, so that this connection is gone before the desk opens the file.
        Connection c;
        c.setDatabase(t.dataFolder() + "KivoData.db3");
        // Bound as a parameter to let NULL and empty text arrive as such. Empty text stays text
        // even in an INTEGER column, which makes it a case apart from NULL.
        c.execute("INSERT INTO Reg (ID, N1) VALUES (10, :n)", {{"n", stored}});
    }
    t.desk->settings.userScheme = inMemory;
    t.openLibrary(inMemory);
    QCOMPARE(t.lib().scalar("SELECT N1 FROM Reg WHERE ID=10").toInt(), expected);
    // A second run finds the corrected value and must leave it, also where the number in memory
    // was another one.
    t.desk->makeTable.MakeTBL();
    QCOMPARE(t.lib().scalar("SELECT N1 FROM Reg WHERE ID=10").toInt(), expected);
}

// Only a stored 13 gives keys of 13; NULL, 7 and text fall back to 12.
void tst_schema::isbnKeyLengthOfLibraryWithBooks_data() {
    QTest::addColumn<QVariant>("n3");
    QTest::addColumn<int>("keyLength");
    QTest::newRow("13") << QVariant(13) << 13;
    QTest::newRow("12") << QVariant(12) << 12;
    QTest::newRow("NULL") << QVariant() << 12;
    QTest::newRow("7") << QVariant(7) << 12;
    QTest::newRow("text") << QVariant("x") << 12;
}

void tst_schema::isbnKeyLengthOfLibraryWithBooks() {
    QFETCH(QVariant, n3);
    QFETCH(int, keyLength);
    TestDesk t;
    t.openLibrary();
    // The new library had 13 in N3. Adding a book and overwriting N3 turns it into a library in
    // use, whose option may hold anything.
    t.lib().execute("INSERT INTO Book (BOOK_ID) VALUES (1); UPDATE Reg SET N3=:n WHERE ID=2", {{"n", n3}});
    t.desk->makeTable.MakeTBL();
    QCOMPARE(t.desk->settings.isbnKeyLength, keyLength);
    // The fallback to 12 applies to the setting alone, and the stored value must stay as found.
    // The expected side follows what SQLite returns from an INTEGER column: NULL, text for "x",
    // otherwise a 64-bit number.
    QCOMPARE(t.lib().scalar("SELECT N3 FROM Reg WHERE ID=2"),
             n3.isNull() ? QVariant() : n3.typeId() == QMetaType::QString ? n3 : QVariant(n3.toLongLong()));
}

// The same four lines in several encodings, all of which must give the same three rows. The last
// line has no quotes, so both ways of writing a field occur in each file.
void tst_schema::ndcFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QString::fromUtf8("\"NDC\",\"名称\"\r\n\"0\",\"総記\"\r\n\"1\",\"哲学\"\r\n913.6,日本文学\r\n");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // Changes the line ends as well, which covers files with a bare LF.
    QTest::newRow("UTF-8 without BOM, LF") << QString(text).replace("\r\n", "\n").toUtf8();
    // Given as bytes in hex because this source file is UTF-8 and cannot hold Shift_JIS text
    // directly.
    QTest::newRow("Shift_JIS") << QByteArray::fromHex("224e4443222c22" "96bc8fcc" "220d0a"      // "NDC","名称"
                                                     "2230222c22" "918d8b4c" "220d0a"         // "0","総記"
                                                     "2231222c22" "934e8a77" "220d0a"         // "1","哲学"
                                                     "3931332e362c" "93fa967b95b68a77" "0d0a");  // 913.6,日本文学
    QByteArray utf16("\xFF\xFE");
    // Little-endian, as the mark FF FE announces: the low byte goes first, so the digit 0 (U+0030)
    // becomes 30 00.
    for (QChar c : text) utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    QTest::newRow("UTF-16 with BOM") << utf16;
}

void tst_schema::ndcFile() {
    QFETCH(QByteArray, bytes);
    TestDesk t;
    writeFile(t.workFolder() + "NDC.CSV", bytes);
    t.openLibrary();
    QStringList rows;
    for (const auto& r : t.lib().query("SELECT NDC_ID, NDC FROM NDC ORDER BY NDC_ID")) rows << r.text(0) + ":" + r.text(1);
    // The heading must not appear among the rows in any encoding, and the numbers sort as numbers.
    QCOMPARE(rows, (QStringList{QString::fromUtf8("0:総記"), QString::fromUtf8("1:哲学"), QString::fromUtf8("913.6:日本文学")}));
}

// The third line of the file has no number where the code should be. The error must reach the
// caller of openLibrary, and the start after it must be able to go on from the half-filled
// library.
void tst_schema::ndcBadLineStopsTheRun() {
    TestDesk t;
    writeFile(t.workFolder() + "NDC.CSV", QString::fromUtf8("NDC,名称\n0,総記\n百,哲学\n2,歴史\n").toUtf8());
    QVERIFY_THROWS_EXCEPTION(DbError, t.openLibrary());
    // The rows before the bad line stay; the rest of the seeding waits for the next run.
    QCOMPARE(t.lib().scalar("SELECT group_concat(NDC) FROM NDC").toString(), QString::fromUtf8("総記"));
    // HKN is seeded after NDC, so the error leaves it empty.
    QCOMPARE(t.lib().scalar("SELECT COUNT(*) FROM HKN").toInt(), 0);
    t.desk->makeTable.MakeTBL();
    // NDC already has a row, so the file is not read again and the bad line cannot stop this run.
    // The code tables that were still empty get their rows, as the next line shows.
    QCOMPARE(t.lib().scalar("SELECT COUNT(*) FROM NDC").toInt(), 1);
    QCOMPARE(t.lib().scalar("SELECT COUNT(*) FROM HKN").toInt(), 3);
}

// A library path whose folder does not exist has to end in an error that the caller can catch.
void tst_schema::missingLibraryFolderFails() {
    TestDesk t;
    t.desk->makeTable.MakeHead();
    // Set before libraryFile() is asked for the path, so that the connection is pointed into the
    // folder that is not there.
    t.desk->settings.dataPath = t.dataFolder() + "nosuch/";
    t.lib().setDatabase(t.desk->dm.libraryFile());
    QVERIFY_THROWS_EXCEPTION(DbError, t.desk->makeTable.MakeTBL());
}

// Runs with a QCoreApplication, so no display is needed. Messages meant for the user are collected
// in t.script, where the tests read them.
QTEST_GUILESS_MAIN(tst_schema)
#include "tst_schema.moc"
