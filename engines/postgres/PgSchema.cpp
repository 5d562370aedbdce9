/*
 * Holds one description of the library's tables in memory and derives from it the creation script
 * and the checks for missing tables and columns. A desk enters through openLibrary, which compares
 * the tables and the stored version and then only reads, calls prepare, or runs the versioned
 * upgrade. prepare creates and seeds in one transaction under an advisory lock, and upgrades and
 * indexes after that commit. The connection is closed after schema changes, so the next statement
 * runs on a new one.
 */
#include "engines/postgres/PgSchema.h"

#include <QFile>
#include <stdexcept>

#include "engines/postgres/PgConnection.h"
#include "engines/postgres/PgDb.h"
#include "engines/shared/Schema.h"
#include "store/Log.h"
#include "store/Mylib.h"
#include "store/U_MakeTable.h"

namespace engines::postgres {

// The pointer leads into this table's own columns, so it is valid only while the table lives and
// its column list is unchanged.
const PgColumn* PgTable::column(const QString& n) const {
    for (const PgColumn& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

QStringList PgTable::columnNames() const {
    QStringList names;
    for (const PgColumn& c : columns) names << c.name;
    return names;
}

namespace schema {

namespace {

using T = PgColumn::Type;

PgColumn col(const char* name, T type) { return PgColumn{QString::fromLatin1(name), type}; }

// Book and its secondary copy Book2, which differs in a few names only.
PgTable bookTable(bool second) {
    // Picks the Book or the Book2 spelling; a column not passed through it has the same name in
    // both tables.
    auto n = [second](const char* first, const char* other) { return second ? other : first; };
    PgTable t;
    t.name = QString::fromLatin1(n("Book", "Book2"));
    auto& c = t.columns;
    c << col(n("BOOK_ID", "BOOK2_ID"), T::Integer) << col(n("tourokubi", "tourokubi2"), T::Day)
      << col("syomei1", T::Text) << col("syomei2", T::Text) << col("syomei3", T::Text) << col("cyosya1", T::Text)
      << col("cyosya2", T::Text) << col("cyosya3", T::Text) << col("cyosya4", T::Text) << col("syuppansya", T::Text)
      << col("syuppannen", T::Text) << col("ookisa", T::Text) << col("pageSuu", T::Text) << col("kakaku", T::Real)
      << col("seikyu", T::Text) << col("biko", T::Text) << col("kenmei1", T::Text) << col("NDC_ID", T::Real)
      << col(n("HKN_ID", "HKN_ID2"), T::Integer) << col(n("ZAIGEN_ID", "ZAIGEN_ID2"), T::Integer)
      << col(n("UKEIRE_ID", "UKEIRE_ID2"), T::Integer) << col("kashidashiF", T::Flag) << col("yoyakuF", T::Flag)
      << col("kintaiF", T::Flag) << col("heikaF", T::Flag) << col("tenkenF", T::Flag) << col("haikiF", T::Flag)
      << col("key1", T::Text) << col("key2", T::Text) << col(n("ISBN", "ISBN2"), T::Text);
    // Gives yobi1_ID to yobi5_ID in Book and yobi1 to yobi5 in Book2.
    for (int i = 1; i <= 5; ++i)
        c << PgColumn{(second ? QStringLiteral("yobi%1") : QStringLiteral("yobi%1_ID")).arg(i), T::Integer};
    c << col("haiki_date", T::Day) << col("URL", T::Text) << col("sakujoF", T::Flag) << col("count", T::Integer);
    // The key is whatever column stands first, so BOOK_ID and BOOK2_ID must stay at the head of
    // the list.
    t.key << c.first().name;
    return t;
}

// The names follow one pattern: HKN gives the columns HKN_ID (the key) and HKN. The seed inserts
// in prepare build their SQL on the same pattern.
PgTable codeTable(const char* name, T keyType) {
    const QString n = QString::fromLatin1(name);
    return PgTable{n, {PgColumn{n + QStringLiteral("_ID"), keyType}, PgColumn{n, T::Text}}, {n + QStringLiteral("_ID")}, {}};
}

QVector<PgTable> makeTables() {
    QVector<PgTable> v;
    v << PgTable{QStringLiteral("ColorTbl"), {col("ID", T::Integer), col("colorCD", T::Integer)}, {QStringLiteral("ID")}, {}};
    v << bookTable(false);
    v << codeTable("HKN", T::Integer);
    v << PgTable{QStringLiteral("kashibo"),
                 {col("AutoID", T::Integer), col("BOOK_ID", T::Integer), col("NAME_ID", T::Text), col("henkyakuyotei", T::Day),
                  col("kashiFlg", T::Text), col("seitoNo", T::Text), col("kashidashibi", T::Day), col("henkyakubi", T::Day),
                  col("ISBN_ID", T::Text)},
                 {QStringLiteral("AutoID")},
                 QStringLiteral("AutoID")};
    v << PgTable{QStringLiteral("Name"),
                 {col("NAME_ID", T::Text), col("seito_No", T::Text), col("sex", T::SmallInt), col("NAME", T::Text),
                  col("mihenkyakuSU", T::SmallInt), col("Seito_NO2", T::Text), col("PostNo", T::Text), col("Adress", T::Text),
                  col("Tel", T::Text), col("syozoku_ID", T::Integer)},
                 {QStringLiteral("NAME_ID")},
                 {}};
    v << codeTable("NDC", T::Real);
    {
        PgTable reg{QStringLiteral("Reg"), {col("ID", T::Integer)}, {QStringLiteral("ID")}, {}};
        for (int i = 1; i <= 4; ++i) reg.columns << PgColumn{QStringLiteral("A%1").arg(i), T::Text};
        for (int i = 1; i <= 4; ++i) reg.columns << PgColumn{QStringLiteral("N%1").arg(i), T::Integer};
        for (int i = 1; i <= 4; ++i) reg.columns << PgColumn{QStringLiteral("B%1").arg(i), T::Text};
        for (int i = 1; i <= 4; ++i) reg.columns << PgColumn{QStringLiteral("D%1").arg(i), T::Day};
        v << reg;
    }
    v << codeTable("SYOZOKU", T::Integer);
    v << codeTable("UKEIRE", T::Integer);
    v << PgTable{QStringLiteral("WK01"), {col("BOOK_ID", T::Integer), col("syomei", T::Text)}, {QStringLiteral("BOOK_ID")}, {}};
    v << codeTable("ZAIGEN", T::Integer);
    v << PgTable{QStringLiteral("yoyaku"),
                 {col("Book_ID", T::Integer), col("yoyaku_No", T::Integer), col("Name_ID", T::Text), col("Seito_No", T::Text),
                  col("Name", T::Text), col("yoyakubi", T::Day), col("ISBN_ID", T::Text), col("yoyakuDTime", T::Stamp),
                  col("Memo", T::Text)},
                 {QStringLiteral("Book_ID"), QStringLiteral("yoyaku_No")},
                 {}};
    v << bookTable(true);
    // The desk's own records beside the ledger: one row per renewal
    // (enchou) and per reminder sent (tokusoku), by ledger row; no key of
    // their own, as in the file.
    v << PgTable{QStringLiteral("enchou"),
                 {col("AutoID", T::Integer), col("enchoubi", T::Day), col("moto_yotei", T::Day)},
                 {},
                 {}};
    v << PgTable{QStringLiteral("tokusoku"), {col("AutoID", T::Integer), col("tokusokubi", T::Day)}, {}, {}};
    // The library's master code, as its slow hash.
    v << PgTable{QStringLiteral("AccessCode"), {col("ID", T::Integer), col("Hash", T::Text)}, {QStringLiteral("ID")}, {}};
    return v;
}

QString sqlType(T t) {
    switch (t) {
    case T::Integer: return QStringLiteral("bigint");
    case T::SmallInt: return QStringLiteral("smallint");
    case T::Flag: return QStringLiteral("smallint");
    case T::Real: return QStringLiteral("double precision");
    case T::Text: return QStringLiteral("varchar");
    case T::Day: return QStringLiteral("date");
    case T::Stamp: return QStringLiteral("timestamp(0)");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new type lacks its case.
    return QStringLiteral("varchar");
}

qint64 count(Connection& c, const QString& sql) { return c.scalar(sql).toLongLong(); }

}  // namespace

const QVector<PgTable>& tables() {
    // Built at the first call and kept until the program ends, so references and column pointers
    // taken from it stay valid.
    static const QVector<PgTable> all = makeTables();
    return all;
}

const PgTable& table(const QString& name) {
    for (const PgTable& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return t;
    throw std::out_of_range("no such library table");
}

QString creationScript() {
    QString s;
    for (const PgTable& t : tables()) {
        QStringList defs;
        for (const PgColumn& c : t.columns) {
            QString d = c.name + QLatin1Char(' ') + sqlType(c.type);
            // BY DEFAULT lets an insert bring its own AutoID, as copied rows do. The sequence does
            // not notice such numbers, which is why syncIdentity exists.
            if (c.name == t.identity) d += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
            defs << d;
        }
        // enchou and tokusoku have an empty key and so get no PRIMARY KEY clause; they may hold
        // equal rows.
        if (!t.key.isEmpty()) defs << QStringLiteral("PRIMARY KEY (%1)").arg(t.key.join(QStringLiteral(", ")));
        s += QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\n  %2\n);\n").arg(t.name, defs.join(QStringLiteral(",\n  ")));
    }
    return s;
}

// One table present is enough: of 16 tables, 15 missing gives true and 16 missing gives false.
bool holdsLibrary(Connection& c) { return missingTables(c).size() < tables().size(); }

// Looks only in the current schema, where unqualified CREATE TABLE statements put their tables.
// information_schema lists just the tables the user has some right on, so one without any right
// counts as missing.
QStringList missingTables(Connection& c) {
    QStringList present;
    for (const store::Row& r :
         c.query(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()")))
        present << r.text(0);
    QStringList missing;
    // The server stores ColorTbl as colortbl and contains() is case-sensitive, hence toLower; the
    // result keeps the desk's spelling.
    for (const PgTable& t : tables())
        if (!present.contains(t.name.toLower())) missing << t.name;
    return missing;
}

int keyLength(Connection& c) {
    return count(c, QStringLiteral("SELECT COUNT(*) FROM Reg WHERE ID=2 AND N3=13")) ? 13 : 12;
}

int openLibrary(Connection& c, const QString& workFolder) {
    PgDb db(c);
    const bool complete = missingTables(c).isEmpty();
    const int stored = engines::schema::storedVersion(db);
    // Both tests are needed, since a current version number says nothing about a dropped table.
    // With >=, a library newer than this desk is opened unchanged.
    if (complete && stored >= engines::schema::deskVersion()) return keyLength(c);
    // The error text reads the stored version again, because upgrade may have finished some steps
    // before failing: starting at 3 and failing on the step to 5, it names 4. Kind, code and
    // statement of the first error are passed on for callers that test them.
    try {
        if (!complete) return prepare(c, workFolder);
        // The next connection finds the commit marks a step may have made.
        if (engines::schema::upgrade(db) > 0) c.close();
    } catch (const core::LibraryError& e) {
        // A desk's user may read and write the rows but not change the
        // tables: the desk opens nothing until an administrator has
        // brought the library to its version (the steps applied so far
        // each stand whole with their version).
        throw core::LibraryError(
            e.kind(), upgradeNeededText(engines::schema::storedVersion(db), c.address().describe()) + QLatin1Char('\n') +
                          e.message(),
            e.code(), e.statement());
    }
    return keyLength(c);
}

QString upgradeNeededText(int stored, const QString& where) {
    // `where` is filled in last, so a percent sign inside it cannot be taken for a placeholder of
    // a later arg().
    return QStringLiteral("図書館の表の版が %1 で、この机には版 %2 が必要ですが、この机からは更新できませんでした。"
                          "管理者が次のコマンドで図書館を更新してください:\n  kivo-library upgrade \"%3\"")
        .arg(stored)
        .arg(engines::schema::deskVersion())
        .arg(where);
}

// Works through engines::Db, so one description serves both engines. A missing table gives a
// single line and its columns are not listed.
QStringList missingParts(engines::Db& db) {
    QStringList missing;
    for (const PgTable& t : tables()) {
        if (!db.hasTable(t.name)) {
            missing << QStringLiteral("表がありません: %1").arg(t.name);
            continue;
        }
        for (const PgColumn& col : t.columns)
            if (!db.hasColumn(t.name, col.name)) missing << QStringLiteral("列がありません: %1.%2").arg(t.name, col.name);
    }
    return missing;
}

// With false as third argument the next number is exactly the one set: a highest AutoID of 57
// gives 58. On an empty table MAX is NULL, which GREATEST ignores, so numbering starts at 1. The
// column is written autoid because pg_get_serial_sequence does not fold that argument.
void syncIdentity(Connection& c) {
    c.execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('kashibo', 'autoid'),"
                             " GREATEST((SELECT MAX(AutoID) FROM kashibo), 0) + 1, false)"));
}

int prepare(Connection& c, const QString& workFolder) {
    // Filled inside the transaction and returned after the connection is closed. It hides the
    // function of the same name within prepare.
    int keyLength = 12;
    inTransaction(c, Connection::Isolation::ReadCommitted, [&] {
        // Two desks starting at once on a new database: the second waits
        // here for the first's tables instead of failing on them.
        c.execute(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('kivodesk schema'))"));
        // Must follow the lock, as concurrent CREATE TABLE IF NOT EXISTS statements can still
        // collide. A table already there is left as it is, even if it lacks columns.
        c.execute(creationScript());

        // Existing rows keep their options. The updates below need rows 2 and 10 to be there, or
        // they would change nothing.
        for (qint64 id = 1; id <= 10; ++id)
            c.execute(QStringLiteral("INSERT INTO Reg (ID) VALUES (:ID) ON CONFLICT (ID) DO NOTHING"),
                      {{QStringLiteral("ID"), id}});
        // Only a library without books is switched to 13; one with books keeps the N3 it has, and
        // the key length is read back from the row below.
        const bool noBooks = count(c, QStringLiteral("SELECT COUNT(*) FROM Book")) == 0;
        if (noBooks) c.execute(QStringLiteral("UPDATE Reg SET N3=13 WHERE ID=2"));
        // NULL NOT IN (4, 5) is NULL and not true, so an unset N1 needs its own test.
        c.execute(QStringLiteral("UPDATE Reg SET N1=4 WHERE ID=10 AND (N1 IS NULL OR N1 NOT IN (4, 5))"));
        keyLength = count(c, QStringLiteral("SELECT COUNT(*) FROM Reg WHERE ID=2 AND N3=13")) ? 13 : 12;

        // Leaves only the lambda: the transaction still commits and the upgrade below still runs.
        // A library with books is seeded too when its ColorTbl is empty.
        if (!noBooks && count(c, QStringLiteral("SELECT COUNT(*) FROM ColorTbl")) != 0) return;
        const qint64* colours = TMakeTable::colorTable();
        // Writes 21 rows, IDs 0 to 20, so colorTable() must supply at least 21 entries.
        for (qint64 id = 0; id <= 20; ++id)
            c.execute(QStringLiteral("INSERT INTO ColorTbl (ID, colorCD) VALUES (:ID, :colorCD) ON CONFLICT (ID) DO NOTHING"),
                      {{QStringLiteral("ID"), id}, {QStringLiteral("colorCD"), colours[id]}});
        // Joined without a separator, so workFolder must end with one.
        const QString ndcFile = workFolder + QStringLiteral("NDC.CSV");
        if (count(c, QStringLiteral("SELECT COUNT(*) FROM NDC")) == 0 && QFile::exists(ndcFile)) {
            const QStringList lines = TMakeTable::readNdcLines(ndcFile);
            for (int i = 1; i < lines.size(); ++i) {
                QStringList pieces;
                SplitCsvLine(lines.at(i), pieces);
                double number = 0;
                try {
                    // The DbError is turned into a LibraryError, the type openLibrary catches;
                    // thrown out of the lambda, it also keeps the transaction from committing.
                    number = TMakeTable::ndcNumber(pieces.value(0));
                } catch (const store::DbError& e) {
                    throw core::LibraryError(core::LibraryError::Refused,
                                             QStringLiteral("NDC.CSV %1行目: %2").arg(i + 1).arg(e.message()));
                }
                // When a number occurs twice, the first name stays.
                c.execute(QStringLiteral("INSERT INTO NDC (NDC_ID, NDC) VALUES (:NDC_ID, :NDC) ON CONFLICT DO NOTHING"),
                          {{QStringLiteral("NDC_ID"), number}, {QStringLiteral("NDC"), pieces.value(1)}});
            }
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
        for (const Seed& s : seeds) {
            const QString t = QString::fromLatin1(s.table);
            // Checked table by table, so one with rows keeps them while an empty one is filled.
            // The name is joined into the SQL because a table name cannot be a bound parameter; it
            // comes from the constant list above.
            if (count(c, QStringLiteral("SELECT COUNT(*) FROM ") + t) != 0) continue;
            for (int i = 0; i < 3; ++i)
                c.execute(QStringLiteral("INSERT INTO %1 (%1_ID, %1) VALUES (:id, :name)").arg(t),
                          {{QStringLiteral("id"), qint64(i + 1)}, {QStringLiteral("name"), QString::fromUtf8(s.names[i])}});
        }
    });
    // The later versions' tables and columns, each step in its own
    // transaction; the look-up indexes once the columns they cover are
    // there (again for a table made here at a later version).
    PgDb db(c);
    // Runs after the commit above, so a failure here leaves the tables and seed rows in place, and
    // the next openLibrary goes on from the stored version.
    engines::schema::upgrade(db);
    engines::schema::makeLookupIndexes(db);
    // The next connection finds WriteMark and marks its commits.
    c.close();
    return keyLength;
}

}  // namespace schema

}  // namespace engines::postgres
