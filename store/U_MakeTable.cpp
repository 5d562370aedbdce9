/*
 * Creates, fills and upgrades the tables of the two SQLite files: MakeHead serves the workstation
 * connection, MakeTBL the library connection. Table scripts are assembled as text with IF NOT
 * EXISTS, so the same calls suit an empty file and a filled one. MakeTBL depends on its order:
 * tables first, then option rows, seed rows and missing columns, and last the indexes that need
 * those columns. seed and upgrade work on the library connection MakeTBL has prepared, and the
 * ISBN key length read there is left in the shared settings.
 */
#include "store/U_MakeTable.h"

#include <QFile>
#include <QStringDecoder>
#include <iconv.h>
#include <QStringList>

#include "store/AccessCodes.h"
#include "store/HeadRecord.h"
#include "store/Mylib.h"
#include "store/U_DM.h"

using store::Connection;
using store::DbError;
using store::Params;
using store::Rows;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// ---------------------------------------------------------------- scripts

const char* const kChk =
    "CREATE TABLE IF NOT EXISTS chk (\n"
    "  f1 INTEGER PRIMARY KEY,\n"
    "  f2 INTEGER,\n"
    "  F3 INTEGER,\n"
    "  f4 INTEGER,\n"
    "  f5 INTEGER\n"
    ");\n";

const char* const kWk =
    "CREATE TABLE IF NOT EXISTS wk (\n"
    "  syomei VARChar(100),\n"
    "  cyosya VARChar(100),\n"
    "  publisher Char(100),\n"
    "  URL VARChar(100),\n"
    "  ISBN VARChar(100)\n"
    ");\n";

// The column order is part of the contract: MakeHead copies older records into this table by
// position, so a column put in the middle would shift every value after it. SQLite makes only
// INTEGER PRIMARY KEY an automatic row number; this INT key is not one, so an insert has to give
// the ID itself.
const char* const kHead =
    "CREATE TABLE IF NOT EXISTS \"Head\" (\n"
    "  \"ID\" INT PRIMARY KEY,\n"
    "  \"meisyou\" VARChar(100),\n"
    "  \"daihyou\" VARChar(20),\n"
    "  \"PostNo\" VARChar(15),\n"
    "  \"jyusyo\" VARChar(100),\n"
    "  \"tel\" VARChar(15),\n"
    "  \"PM1\" INTEGER,\n"
    "  \"PM2\" INTEGER,\n"
    "  \"PM3\" INTEGER,\n"
    "  \"PM4\" INTEGER,\n"
    "  \"PM5\" INTEGER,\n"
    "  \"nendo\" INTEGER,\n"
    "  \"PathName1\" VARChar(100),\n"
    "  \"PathName2\" VARChar(100),\n"
    "  \"date1\" DateTime,\n"
    "  \"date2\" DateTime,\n"
    "  \"kashisuu\" INTEGER,\n"
    "  \"seito_No1\" VARChar(5),\n"
    "  \"seito_No2\" VARChar(5),\n"
    "  \"UserName\" VARChar(100),\n"
    "  \"UserPW\" VARChar(100),\n"
    "  \"HostName\" VARChar(100),\n"
    "  \"portNo\" INTEGER,\n"
    "  \"DataBaseName\" VARChar(100),\n"
    "  \"PM8\" INTEGER,\n"
    "  \"PM9\" INTEGER,\n"
    "  \"PM10\" INTEGER,\n"
    "  \"PathName3\" VARChar(100),\n"
    "  \"PathName4\" VARChar(100)\n"
    ");\n";

// Gives 43 columns: ID, four groups of ten, then image and strtxt. The PRIMARY KEY clause must
// stay last in the list, since SQLite takes no column after a table constraint.
QString registTable() {
    QStringList cols{QStringLiteral("  ID INTEGER")};
    for (int i = 1; i <= 10; ++i) cols << QStringLiteral("  S%1 VARCHAR(50)").arg(i);
    for (int i = 1; i <= 10; ++i) cols << QStringLiteral("  P%1 INTEGER").arg(i);
    for (int i = 1; i <= 10; ++i) cols << QStringLiteral("  F%1 FLOAT").arg(i);
    for (int i = 1; i <= 10; ++i) cols << QStringLiteral("  D%1 DateTime").arg(i);
    cols << QStringLiteral("  image TEXT") << QStringLiteral("  strtxt TEXT") << QStringLiteral("  PRIMARY KEY (ID)");
    return QStringLiteral("CREATE TABLE IF NOT EXISTS Regist (\n") + cols.join(QStringLiteral(",\n")) +
           QStringLiteral("\n);\n");
}

// The columns of Book and of its secondary copy Book2, which differs in a
// few names only.
QString bookColumns(bool second) {
    // Picks the column name for Book or for Book2; everything not passed through n is spelled the
    // same in both tables.
    auto n = [second](const char* first, const char* other) { return S(second ? other : first); };
    QStringList c;
    // The + binds tighter than <<, so a name and its type become one list entry before they are
    // appended.
    c << n("BOOK_ID", "BOOK2_ID") + QStringLiteral(" INTEGER Not null") << n("tourokubi", "tourokubi2") + QStringLiteral(" DateTime")
      << QStringLiteral("syomei1 VARChar(60)") << QStringLiteral("syomei2 VARChar(60)") << QStringLiteral("syomei3 VARChar(60)");
    for (int i = 1; i <= 4; ++i) c << QStringLiteral("cyosya%1 VARChar(30)").arg(i);
    c << QStringLiteral("syuppansya VARChar(30)") << QStringLiteral("syuppannen VARChar(14)")
      << QStringLiteral("ookisa VARChar(15)") << QStringLiteral("pageSuu VARChar(10)") << QStringLiteral("kakaku real")
      << QStringLiteral("seikyu VARChar(20)") << QStringLiteral("biko VARChar(10)") << QStringLiteral("kenmei1 TEXT")
      << QStringLiteral("NDC_ID real") << n("HKN_ID", "HKN_ID2") + QStringLiteral(" INTEGER")
      << n("ZAIGEN_ID", "ZAIGEN_ID2") + QStringLiteral(" INTEGER") << n("UKEIRE_ID", "UKEIRE_ID2") + QStringLiteral(" INTEGER")
      << QStringLiteral("kashidashiF BOOLEAN") << QStringLiteral("yoyakuF BOOLEAN") << QStringLiteral("kintaiF BOOLEAN")
      << QStringLiteral("heikaF BOOLEAN") << QStringLiteral("tenkenF BOOLEAN") << QStringLiteral("haikiF BOOLEAN")
      << QStringLiteral("key1 VARChar(30)") << QStringLiteral("key2 VARChar(30)") << n("ISBN", "ISBN2") + QStringLiteral(" VARChar(15)");
    // Book gets yobi1_ID to yobi5_ID, Book2 gets yobi1 to yobi5. upgrade() looks for yobi1_ID in
    // Book to tell whether the group is there.
    for (int i = 1; i <= 5; ++i) c << (second ? QStringLiteral("yobi%1 INTEGER") : QStringLiteral("yobi%1_ID INTEGER")).arg(i);
    c << QStringLiteral("haiki_date DateTime") << QStringLiteral("URL VARChar(100)") << QStringLiteral("sakujoF BOOLEAN")
      << QStringLiteral("count INTEGER") << QStringLiteral("PRIMARY KEY (%1)").arg(n("BOOK_ID", "BOOK2_ID"));
    return QStringLiteral("  ") + c.join(QStringLiteral(",\n  "));
}

// Both texts are filled in by one arg call, so a percent mark inside the columns is not taken for
// a placeholder.
QString table(const QString& name, const QString& columns) {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\n%2\n);\n").arg(name, columns);
}

// The key column is named after the table: HKN, INTEGER, 24 gives table HKN with HKN_ID INTEGER
// and HKN VARChar(24). insertCodeRow builds its INSERT on this naming. NDC takes a FLOAT key so
// that class numbers with a fraction can be stored.
QString codeTable(const char* name, const char* keyType, int width) {
    const QString t = S(name);
    return table(t, QStringLiteral("  %1_ID %2 Not null,\n  %1 VARChar(%3),\n  PRIMARY KEY (%1_ID)").arg(t, S(keyType)).arg(width));
}

QString regTable() {
    // To SQLite AUTOINC is just a type name and numbers nothing; rows need their ID from the
    // caller, as MakeTBL does for 1 to 10.
    QStringList c{QStringLiteral("ID AUTOINC")};
    for (int i = 1; i <= 4; ++i) c << QStringLiteral("A%1 VARChar(10)").arg(i);
    for (int i = 1; i <= 4; ++i) c << QStringLiteral("N%1 INTEGER").arg(i);
    for (int i = 1; i <= 4; ++i) c << QStringLiteral("B%1 VARChar(100)").arg(i);
    for (int i = 1; i <= 4; ++i) c << QStringLiteral("D%1 DateTime").arg(i);
    c << QStringLiteral("PRIMARY KEY (ID)");
    return table(QStringLiteral("Reg"), QStringLiteral("  ") + c.join(QStringLiteral(",\n  ")));
}

// The indexes of Book. An old Book may still lack the columns they cover;
// they are made as soon as the upgrade has added them.
const char* const kBookIndexes[][2] = {
    {"key1", "CREATE INDEX IF NOT EXISTS key1 ON Book (key1);\n"},
    {"key2", "CREATE INDEX IF NOT EXISTS key2 ON Book (key2);\n"},
    {"ISBN", "CREATE INDEX IF NOT EXISTS ISBN ON Book (ISBN);\n"},
};

// The library script in its order; withBookIndex decides, per column,
// whether the index on it is part of this run.
QString libraryScriptWith(const std::function<bool(const QString&)>& withBookIndex) {
    // withBookIndex is asked while the text is put together, before any statement runs, so its
    // answers describe the file as it was. An index on a column that Book lacks would make the
    // script fail there.
    QString s;
    s += table(QStringLiteral("ColorTbl"), QStringLiteral("  ID INTEGER Not null,\n  colorCD INTEGER,\n  PRIMARY KEY (ID)"));
    s += table(QStringLiteral("Book"), bookColumns(false));
    for (const auto& ix : kBookIndexes)
        if (withBookIndex(S(ix[0]))) s += S(ix[1]);
    s += codeTable("HKN", "INTEGER", 24);
    // With Autoincrement the number of a deleted entry is not given out again.
    s += table(QStringLiteral("kashibo"),
               QStringLiteral("  AutoID Integer Primary key Autoincrement,\n  BOOK_ID INTEGER,\n  NAME_ID VARChar(6),\n"
                              "  henkyakuyotei DateTime,\n  kashiFlg VarChar(1),\n  seitoNo VARChar(5),\n"
                              "  kashidashibi DateTime,\n  henkyakubi DateTime,\n  ISBN_ID VARChar(15)"));
    s += table(QStringLiteral("Name"),
               QStringLiteral("  NAME_ID VARChar(6) Not null,\n  seito_No VARChar(6),\n  sex SMALLINT,\n  NAME VARChar(40),\n"
                              "  mihenkyakuSU SMALLINT,\n  Seito_NO2 VARChar(6),\n  PostNo VARChar(10),\n"
                              "  Adress VARChar(40),\n  Tel VARChar(15),\n  syozoku_ID INTEGER,\n  PRIMARY KEY (NAME_ID)"));
    s += QStringLiteral("CREATE INDEX IF NOT EXISTS seito_No ON Name (seito_No);\n");
    s += codeTable("NDC", "FLOAT", 24);
    s += regTable();
    s += codeTable("SYOZOKU", "INTEGER", 20);
    s += codeTable("UKEIRE", "INTEGER", 20);
    s += table(QStringLiteral("WK01"), QStringLiteral("  BOOK_ID INTEGER,\n  syomei VARChar(30),\n  PRIMARY KEY (BOOK_ID)"));
    s += codeTable("ZAIGEN", "INTEGER", 20);
    // The key is the pair of book and yoyaku_No, so a number has to be unique within one book
    // only.
    s += table(QStringLiteral("yoyaku"),
               QStringLiteral("  Book_ID INTEGER,\n  yoyaku_No INTEGER,\n  Name_ID VARChar(6),\n  Seito_No VARChar(6),\n"
                              "  Name VARChar(40),\n  yoyakubi DateTime,\n  ISBN_ID VARChar(15),\n"
                              "  yoyakuDTime TIMESTAMP,\n  Memo VARChar(40),\n  PRIMARY KEY (Book_ID, yoyaku_No)"));
    s += table(QStringLiteral("Book2"), bookColumns(true));
    return s;
}

// Lookups of the ledger by book and by user, and of reservations by ISBN
// key, stay fast as the files grow. The names cannot meet the index
// ISBN_ID that the upgrade puts on kashibo.
const char* const kLookupIndexes =
    "CREATE INDEX IF NOT EXISTS kashibo_BOOK_ID_kashiFlg ON kashibo (BOOK_ID, kashiFlg);\n"
    "CREATE INDEX IF NOT EXISTS kashibo_NAME_ID_kashiFlg ON kashibo (NAME_ID, kashiFlg);\n"
    // The daily lists select the days of a range by DATE(kashidashibi) and
    // DATE(henkyakubi); indexes on exactly those expressions answer them
    // without reading the whole ledger.
    "CREATE INDEX IF NOT EXISTS kashibo_kashidashi_day ON kashibo (DATE(kashidashibi));\n"
    "CREATE INDEX IF NOT EXISTS kashibo_henkyaku_day ON kashibo (DATE(henkyakubi));\n";
// Kept apart from kLookupIndexes because an old yoyaku gets ISBN_ID only in upgrade(); in the
// first script this statement would fail on such a file.
const char* const kYoyakuIsbnIndex = "CREATE INDEX IF NOT EXISTS yoyaku_ISBN_ID_key ON yoyaku (ISBN_ID);\n";

// The position is the ID in ColorTbl, 0 to 20. seed() runs over the same bounds, so the length and
// that loop must change together; colorTable() hands out the bare pointer without a length.
const qint64 kColors[21] = {0,        16711680, 33023,    16776960, 4426932,  65535,    8421504,
                            65280,    128,      255,      32768,    8421376,  16711808, 16777215,
                            16777215, 16777215, 16777215, 16777215, 16777215, 16777215, 16777215};

qint64 count(Connection& c, const QString& sql) { return c.scalar(sql).toLongLong(); }

// A double quote inside the name is doubled, as SQL asks: a"b becomes "a""b". MakeHead needs this
// because it puts column names read from the file into its INSERT.
QString quoted(const QString& identifier) {
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QStringList columnsOf(Connection& c, const QString& table) {
    QStringList names;
    for (const auto& r : c.query(QStringLiteral("SELECT name FROM pragma_table_info(:t) ORDER BY cid"),
                                 {{QStringLiteral("t"), table}}))
        names << r.text(0);
    return names;
}

// The width written in a declared type such as "VARChar(20)"; 0 without one.
int declaredWidth(const QString& type) {
    // For VARChar(20) the brackets stand at 7 and 10, so two characters from position 8 are read
    // and the result is 20. Text between the brackets that is not a whole number gives 0 as well.
    const int open = type.indexOf(QLatin1Char('('));
    const int close = type.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0) return 0;
    return type.mid(open + 1, close - open - 1).trimmed().toInt();
}

// Runs a creation script. A file that lacks some of its tables gets them in
// one transaction (one write to the disk or share instead of one per
// table); a complete file only reads, so it takes no write lock.
void runScript(Connection& c, const QString& script, const QStringList& tables) {
    bool complete = true;
    for (const QString& t : tables) complete = complete && c.hasTable(t);
    // SQLite does not nest BEGIN, so inside a caller's transaction the script simply joins it and
    // the caller commits; MakeHead uses this after renaming Head. On a complete file the script is
    // still run, since an index may be missing even when the tables are all there.
    if (complete || c.inTransaction()) {
        c.execute(script);
        return;
    }
    store::Transaction t(c);
    c.execute(script);
    t.commit();
}

// These names only decide whether runScript opens a transaction. A table added to the script but
// not here would still be created, yet possibly as a separate write.
const QStringList kWorkstationTables{QStringLiteral("chk"), QStringLiteral("wk"), QStringLiteral("Head"),
                                     QStringLiteral("Regist")};
const QStringList kLibraryTables{QStringLiteral("ColorTbl"), QStringLiteral("Book"),   QStringLiteral("HKN"),
                                 QStringLiteral("kashibo"),  QStringLiteral("Name"),   QStringLiteral("NDC"),
                                 QStringLiteral("Reg"),      QStringLiteral("SYOZOKU"), QStringLiteral("UKEIRE"),
                                 QStringLiteral("WK01"),     QStringLiteral("ZAIGEN"), QStringLiteral("yoyaku"),
                                 QStringLiteral("Book2")};

}  // namespace

// Works on the connection it is given and may be called within an open transaction.
void TMakeTable::createWorkstationTables(Connection& hm) { runScript(hm, workstationScript(), kWorkstationTables); }

const qint64* TMakeTable::colorTable() { return kColors; }

TMakeTable::TMakeTable(TDM& dm) : dm_(dm) {}

QString TMakeTable::workstationScript() { return S(kChk) + S(kWk) + S(kHead) + registTable(); }

// Contains the indexes on Book without condition, so it suits a new file or one whose Book already
// has key1, key2 and ISBN. MakeTBL builds its own variant for older files.
QString TMakeTable::libraryScript() {
    return libraryScriptWith([](const QString&) { return true; });
}

// ---------------------------------------------------------------- MakeHead

void TMakeTable::MakeHead() {
    // Safe to repeat at each start: each step below first looks whether its work is still needed.
    // The rebuild that adds ID creates Head in its current widths, so the later widening step
    // passes over a table rebuilt here.
    Connection& hm = dm_.FDConnectionHM;
    createWorkstationTables(hm);

    // An older settings table without the key column: its columns are the
    // current ones after ID, in the same order. One transaction, so that a
    // failure leaves the old table in place for the next start instead of
    // an empty new one.
    if (!hm.hasColumn(QStringLiteral("Head"), QStringLiteral("ID"))) {
        // The rename frees the name Head; otherwise IF NOT EXISTS would find the old table and
        // create nothing. Head_aa stays in the file afterwards.
        store::Transaction t(hm);
        hm.execute(QStringLiteral("Alter Table Head Rename TO Head_aa"));
        createWorkstationTables(hm);
        const QStringList oldCols = columnsOf(hm, QStringLiteral("Head_aa"));
        const QStringList newCols = columnsOf(hm, QStringLiteral("Head"));
        const Rows old = hm.query(QStringLiteral("SELECT * FROM Head_aa LIMIT 1"));
        // The first column is ID and gets the fixed value 1. If the old table was empty, this row
        // holds nothing else, and the check for a new record below fills in the defaults.
        QStringList into{quoted(newCols.value(0))};
        QStringList values{QStringLiteral(":c0")};
        Params p{{QStringLiteral("c0"), qint64(1)}};
        if (!old.isEmpty()) {
            // Old column i goes to new column i + 1, past ID. The new table has 28 columns after
            // ID; an old one with 23 fills the first 23 of them, and the last five, PM8 to
            // PathName4, stay NULL. Surplus old columns would be left out.
            const int n = qMin(oldCols.size(), newCols.size() - 1);
            for (int i = 0; i < n; ++i) {
                into << quoted(newCols.at(i + 1));
                values << QStringLiteral(":c%1").arg(i + 1);
                p.insert(QStringLiteral("c%1").arg(i + 1), old.first().value(i));
            }
        }
        hm.execute(QStringLiteral("INSERT INTO Head (%1) VALUES (%2)").arg(into.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                   p);
        t.commit();
    }

    // A settings record without an organisation name counts as new.
    if (HeadRecord::isNew(hm)) {
        // The year turns on 1 April: from January to March the previous calendar year is stored as
        // nendo, from 1 April the current one.
        const QDate today = dm_.today();
        const int nendo = today < QDate(today.year(), 4, 1) ? today.year() - 1 : today.year();
        HeadRecord::write(hm, {{QStringLiteral("PM1"), qint64(5)},
                               // No code of its own: the default code applies.
                               {QStringLiteral("PM5"), QVariant()},
                               {QStringLiteral("nendo"), qint64(nendo)},
                               {QStringLiteral("date1"), today},
                               {QStringLiteral("date2"), today},
                               {QStringLiteral("kashisuu"), qint64(5)}});
    }

    // The previous layout had narrower text columns; HostName tells it.
    if (declaredWidth(hm.declaredType(QStringLiteral("Head"), QStringLiteral("HostName"))) == 20) {
        // SQLite does not enforce these widths, so 20 serves purely as the mark of the layout. The
        // rebuilt table declares 100, which keeps this step from running twice. SELECT * pairs the
        // columns by position, so both tables must have the same columns in the same order.
        store::Transaction t(hm);
        hm.execute(QStringLiteral("ALTER TABLE Head RENAME TO Head_old;"));
        hm.execute(workstationScript());
        hm.execute(QStringLiteral("INSERT INTO Head SELECT * FROM Head_old;"));
        t.commit();
    }

    // SQLite adds one column per ALTER TABLE, hence two statements. image stands for both: where
    // it exists, strtxt is taken to exist too.
    if (!hm.hasColumn(QStringLiteral("Regist"), QStringLiteral("image")))
        hm.execute(QStringLiteral("Alter Table regist Add image TEXT;Alter Table regist Add Strtxt TEXT"));

    // The desk's default and master access codes, when missing.
    AccessCodes::ensure(hm);
    // A desk code an older version kept in the clear is kept as its slow hash.
    AccessCodes::hashDeskCodeInClear(hm);
}

// ---------------------------------------------------------------- MakeTBL

void TMakeTable::MakeTBL() {
    // The numbered steps build on each other: 5 to 7 update or read rows of Reg that step 4 makes
    // sure of, and the late indexes need the columns from step 9. An error thrown by a step ends
    // the run, and the later steps wait for the next call.
    Connection& lib = dm_.FDConnectionMain;

    // 1. Tables. The indexes on Book wait for an old Book to get its columns.
    const bool oldBook = lib.hasTable(QStringLiteral("Book"));
    // oldBook was read before the script creates anything. A new library therefore gets the Book
    // indexes at once, while an old one gets just those whose column is already there.
    runScript(lib,
              libraryScriptWith([&](const QString& column) {
                  return !oldBook || lib.hasColumn(QStringLiteral("Book"), column);
              }) + S(kLookupIndexes),
              kLibraryTables);

    // 2. The last two columns of Book.
    {
        // Run for its column names only; whether a book 0 exists does not matter. The probe is a
        // picture taken before both ALTER statements.
        const Rows probe = lib.query(QStringLiteral("SELECT * FROM Book WHERE book_ID=0"));
        if (!probe.hasColumn(QStringLiteral("sakujoF"))) lib.execute(QStringLiteral("Alter Table Book Add sakujoF Boolean;"));
        if (!probe.hasColumn(QStringLiteral("count"))) lib.execute(QStringLiteral("Alter Table Book Add count integer"));
    }

    // 3. Ledger dates written with a time of day keep the date only.
    ledgerDates_.normalise(lib);

    // 4. The option rows 1 to 10.
    if (count(lib, QStringLiteral("SELECT COUNT(*) FROM Reg WHERE ID BETWEEN 1 AND 10")) < 10) {
        // Only the missing rows are added: with 1, 2 and 5 present, seven are inserted and the
        // three keep their values. The rows must exist before steps 5 and 6, because an UPDATE on
        // a missing row changes nothing and raises no error.
        store::Transaction t(lib);
        for (qint64 id = 1; id <= 10; ++id) {
            const Params p{{QStringLiteral("ID"), id}};
            if (lib.scalar(QStringLiteral("SELECT COUNT(*) FROM Reg WHERE ID=:ID"), p).toLongLong() == 0)
                lib.execute(QStringLiteral("INSERT INTO Reg (ID) VALUES (:ID)"), p);
        }
        t.commit();
    }

    // 5. A library without books keeps full 13-character ISBN keys.
    if (count(lib, QStringLiteral("SELECT COUNT(*) FROM Book")) == 0) {
        // Repeated as long as Book is empty, so another N3 is set back to 13 until the first book
        // is entered; after that the stored value is left alone.
        lib.execute(QStringLiteral("UPDATE Reg SET N3=13 WHERE ID=2"));
        dm_.settings.isbnKeyLength = 13;
    }

    // 6. The user-number scheme: a stored 4 or 5 is the library's choice and
    // stays; anything else would leave the desk without user numbers.
    lib.execute(QStringLiteral("UPDATE Reg SET N1=4 WHERE ID=10 AND (N1 IS NULL OR N1 NOT IN (4, 5))"));

    // 7. The ISBN key length.
    dm_.settings.isbnKeyLength = count(lib, QStringLiteral("SELECT COUNT(*) FROM Reg WHERE ID=2 AND N3=13")) ? 13 : 12;

    // 8. A new library gets its seed rows.
    if (count(lib, QStringLiteral("SELECT COUNT(*) FROM Book")) == 0 ||
        count(lib, QStringLiteral("SELECT COUNT(*) FROM colortbl")) == 0)
        seed();

    // 9. Older layouts.
    upgrade();

    // The indexes that had to wait for the upgrade.
    if (lib.hasColumn(QStringLiteral("yoyaku"), QStringLiteral("ISBN_ID"))) lib.execute(S(kYoyakuIsbnIndex));
    // Asks for each column again because upgrade() reports a failure on Book and carries on, so a
    // column may still be missing. Indexes made in step 1 are passed over by IF NOT EXISTS.
    for (const auto& ix : kBookIndexes)
        if (lib.hasColumn(QStringLiteral("Book"), S(ix[0]))) lib.execute(S(ix[1]));

    // 10. The engine's own tables.
    for (const auto& step : engineSteps) step(lib);
}

void TMakeTable::seed() {
    Connection& lib = dm_.FDConnectionMain;
    // One transaction for the whole seeding. A bad line of NDC.CSV ends it:
    // what was appended before that line stays, the rest waits for the
    // next start.
    store::Transaction t(lib);

    // Looks up each ID singly, so a colour already stored is kept and gaps are filled.
    for (qint64 id = 0; id <= 20; ++id) {
        const Params p{{QStringLiteral("ID"), id}, {QStringLiteral("colorCD"), kColors[id]}};
        if (lib.scalar(QStringLiteral("SELECT COUNT(*) FROM ColorTbl WHERE ID=:ID"), p).toLongLong() == 0)
            lib.execute(QStringLiteral("INSERT INTO ColorTbl (ID, colorCD) VALUES (:ID, :colorCD)"), p);
    }

    // The file is read only while NDC is empty, so a later run does not collide with keys it
    // inserted before.
    if (count(lib, QStringLiteral("SELECT COUNT(*) FROM NDC")) == 0) try {
        // The name is appended without a separator, so workFolder must end in one. Without the
        // file NDC simply stays empty and seeding goes on.
        const QString file = dm_.settings.workFolder + QStringLiteral("NDC.CSV");
        if (QFile::exists(file)) {
            const QStringList lines = readNdcLines(file);
            for (int i = 1; i < lines.size(); ++i) {
                QStringList pieces;
                SplitCsvLine(lines.at(i), pieces);
                double number = 0;
                try {
                    number = ndcNumber(pieces.value(0));
                } catch (const DbError& e) {
                    // Named with its line, so that the file can be mended.
                    throw DbError(QStringLiteral("NDC.CSV %1行目: %2").arg(i + 1).arg(e.message()), e.code());
                }
                // Stands outside the inner try: a failing insert, such as a number listed twice,
                // is passed on without its line number. A line without a second piece is stored
                // with an empty name.
                lib.execute(QStringLiteral("INSERT INTO NDC (NDC_ID, NDC) VALUES (:NDC_ID, :NDC)"),
                            {{QStringLiteral("NDC_ID"), number}, {QStringLiteral("NDC"), pieces.value(1)}});
            }
        }
    } catch (const DbError&) {
        // Without this commit the rethrow would leave the scope with the transaction open and the
        // colours and NDC rows would be lost. The error then leaves MakeTBL too, so the upgrade
        // and the engine's tables are not reached in this run.
        t.commit();
        throw;
    }

    struct Seed {
        const char* table;
        const char* names[3];
    };
    static const Seed seeds[] = {
        {"HKN", {"図書室", "書庫１", "書庫２"}},
        {"UKEIRE", {"ＡＡ書店", "ＢＢ書店", "ＣＣ書店"}},
        {"ZAIGEN", {"一般消耗品費", "備品費", "寄　贈"}},
    };
    // A table with even one row is left as it is. In an empty one the three names get the IDs 1 to
    // 3, and the row limit of insertCodeRow cannot be met.
    for (const Seed& s : seeds) {
        if (count(lib, QStringLiteral("SELECT COUNT(*) FROM ") + S(s.table)) != 0) continue;
        for (int i = 0; i < 3; ++i) insertCodeRow(S(s.table), i + 1, S(s.names[i]));
    }
    t.commit();
}

// Each part probes for one column and, if it is missing, adds the whole group that came with it.
// The probing queries serve for their column names, not for their rows.
void TMakeTable::upgrade() {
    Connection& lib = dm_.FDConnectionMain;
    try {
        // A Book that cannot be read ends the upgrade quietly; MakeTBL goes on with its remaining
        // steps.
        lib.query(QStringLiteral("SELECT * FROM Book WHERE book_ID=1"));
    } catch (const DbError&) {
        return;
    }

    // SQLite has no IF NOT EXISTS for columns, and adding one twice is an error, so callers must
    // have checked first.
    auto add = [&](const QString& table, const QStringList& columns) {
        for (const QString& c : columns) lib.execute(QStringLiteral("Alter Table %1 Add %2").arg(table, c));
    };

    if (!lib.query(QStringLiteral("SELECT * FROM kashibo WHERE AutoID = 1")).hasColumn(QStringLiteral("ISBN_ID"))) {
        add(QStringLiteral("kashibo"), {QStringLiteral("ISBN_ID Char(15)")});
        // Made only together with the added column. A kashibo created by the current script has
        // ISBN_ID already and does not get this index.
        lib.execute(QStringLiteral("Create Index ISBN_ID On kashibo (ISBN_ID)"));
    }

    if (!lib.query(QStringLiteral("SELECT * FROM reg WHERE ID = 1")).hasColumn(QStringLiteral("D1")))
        add(QStringLiteral("reg"), {QStringLiteral("D1 DateTime"), QStringLiteral("D2 DateTime"), QStringLiteral("D3 DateTime"),
                                    QStringLiteral("D4 DateTime")});

    // Only the Book part is guarded: a failure here is shown, if showMessage is set, and the
    // tables below are still upgraded. Errors in the other parts go to the caller.
    try {
        const Rows book = lib.query(QStringLiteral("SELECT * FROM Book WHERE Book_ID = 1"));
        if (!book.hasColumn(QStringLiteral("key1")))
            add(QStringLiteral("Book"), {QStringLiteral("key1 Char(30)"), QStringLiteral("key2 Char(30)"), QStringLiteral("ISBN Char(15)")});
        if (!book.hasColumn(QStringLiteral("yobi1_ID"))) {
            QStringList yobi;
            for (int i = 1; i <= 5; ++i) yobi << QStringLiteral("yobi%1_ID Integer").arg(i);
            add(QStringLiteral("Book"), yobi);
        }
        if (!book.hasColumn(QStringLiteral("haiki_date"))) add(QStringLiteral("Book"), {QStringLiteral("haiki_date Date")});
        if (!book.hasColumn(QStringLiteral("URL"))) add(QStringLiteral("Book"), {QStringLiteral("URL char(100)")});
    } catch (const DbError&) {
        if (showMessage) showMessage(QStringLiteral("問題が発生しました。"));
    }

    {
        // The script spells Seito_NO2 and syozoku_ID, the checks use other capitals. hasColumn
        // must therefore compare without regard to case, as SQLite does, or a new library would
        // fail here on a duplicate column.
        const Rows name = lib.query(QStringLiteral("SELECT * FROM name WHERE name_ID = 1"));
        if (!name.hasColumn(QStringLiteral("Seito_No2"))) add(QStringLiteral("name"), {QStringLiteral("Seito_No2 char(5)")});
        if (!name.hasColumn(QStringLiteral("PostNo")))
            add(QStringLiteral("name"), {QStringLiteral("PostNo char(10)"), QStringLiteral("Adress char(40)"), QStringLiteral("Tel char(15)")});
        if (!name.hasColumn(QStringLiteral("Syozoku_ID"))) add(QStringLiteral("name"), {QStringLiteral("syozoku_ID Integer")});
    }

    // yoyakuDTime stands for all three columns. ISBN_ID is among them, which is why MakeTBL puts
    // the index on it only after this method.
    if (!lib.query(QStringLiteral("SELECT * FROM yoyaku WHERE yoyaku_No = 1")).hasColumn(QStringLiteral("yoyakuDTime")))
        add(QStringLiteral("yoyaku"), {QStringLiteral("ISBN_ID CHARACTER(15)"), QStringLiteral("yoyakuDTime TIMESTAMP"),
                                       QStringLiteral("Memo Character(40)")});
}

// ---------------------------------------------------------------- NDC.CSV

namespace {

// Shift_JIS as Windows writes it (CP932), through the C library's converter.
bool decodeCp932(const QByteArray& bytes, QString& out) {
    // An unknown converter name is reported by the value -1, not by null. On this and any other
    // failure out is left untouched.
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    QByteArray in = bytes;
    // One CP932 byte yields at most three bytes of UTF-8 (a half-width katakana does), so three
    // times the input is enough: 1000 bytes get a buffer of 3016.
    QByteArray result(bytes.size() * 3 + 16, Qt::Uninitialized);
    char* src = in.data();
    size_t srcLeft = size_t(in.size());
    char* dst = result.data();
    size_t dstLeft = size_t(result.size());
    // iconv moves the pointers and lowers the counts as it goes. An invalid or cut-off character
    // gives -1 and the whole text is refused rather than kept in part. The converter is closed
    // before the result is looked at, so both outcomes release it.
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == size_t(-1)) return false;
    // dstLeft is now the unused rest: 3016 less 1516 leaves 1500 bytes of text.
    result.truncate(int(result.size() - int(dstLeft)));
    out = QString::fromUtf8(result);
    return true;
}

}  // namespace

// A byte order mark decides at once. Without one, strict UTF-8 is tried before CP932, because
// Japanese text in CP932 is rarely valid UTF-8 while plain ASCII reads the same in both.
QStringList TMakeTable::decodeNdcText(const QByteArray& bytes) {
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        QStringDecoder dec(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = dec(bytes.mid(2));
    } else {
        QStringDecoder utf8(QStringConverter::Utf8);
        // The decoder works only when its result is turned into a QString, so hasError must be
        // asked after this assignment. If CP932 succeeds, it overwrites the faulty text.
        text = utf8(bytes);
        if (utf8.hasError() && !decodeCp932(bytes, text))
            throw DbError(QStringLiteral("NDC.CSV: the text is neither UTF-8 nor Shift_JIS"));
    }
    // Lines end in CR LF, LF or CR; a final line break opens no empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Must follow the CR LF replacement; the other way round each pair would become two breaks,
    // and the empty line between them would be refused by ndcNumber.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Just one empty entry is dropped, so a second blank line at the end stays. An empty file ends
    // up as an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList TMakeTable::readNdcLines(const QString& file) {
    QFile f(file);
    // Opened without text mode, so the bytes reach decodeNdcText unchanged.
    if (!f.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("Cannot open file \"%1\". %2").arg(file, f.errorString()));
    return decodeNdcText(f.readAll());
}

double TMakeTable::ndcNumber(const QString& piece) {
    bool ok = false;
    const double d = piece.trimmed().toDouble(&ok);
    if (!ok) throw DbError(QStringLiteral("'%1' is not a valid floating point value").arg(piece));
    return d;
}

bool TMakeTable::insertCodeRow(const QString& table, qint64 id, const QString& name) {
    // A table name cannot be bound as a parameter and goes into the SQL text, so only these three
    // are let through, in any case of letters.
    static const QStringList allowed{QStringLiteral("HKN"), QStringLiteral("ZAIGEN"), QStringLiteral("UKEIRE")};
    const QString t = table.toUpper();
    if (!allowed.contains(t)) throw DbError(QStringLiteral("no such code table: %1").arg(table));
    store::Connection& lib = dm_.FDConnectionMain;
    // A code table holds at most 20 rows through this method: with 19 the insert is made, with 20
    // nothing is written and false comes back. An ID already in use is not checked here and fails
    // on the primary key.
    if (lib.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t).toLongLong() >= 20) return false;
    lib.execute(QStringLiteral("INSERT INTO %1 (%1_ID, %1) VALUES (:id, :name)").arg(t),
                {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
    return true;
}
