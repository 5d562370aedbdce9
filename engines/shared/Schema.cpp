#include "engines/shared/Schema.h"

#include <QDateTime>

#include "core/Log.h"
#include "engines/shared/Db.h"
#include "engines/shared/ImportSchema.h"
#include "engines/shared/StocktakingSchema.h"
#include "engines/shared/LendingRulesSchema.h"

namespace engines::schema {

namespace {

void layoutOfFirstVersion(Db&) {
    // Nothing to make: the engine's first pass made these tables.
}

// The columns the original added to its tables over the years, which the
// file's first pass probes for (store/U_MakeTable.cpp, each with its own
// type there). A server library made by hand or by an older copy may lack
// them too: every lending then fails on kashibo.ISBN_ID and every book
// scan on yoyaku.Memo.
enum class Kind { Text, Integer, Day, Flag, Stamp };
struct LateColumn {
    const char* table;
    const char* column;
    Kind kind;
};
const LateColumn LateColumns[] = {
    {"kashibo", "ISBN_ID", Kind::Text},
    {"Reg", "D1", Kind::Day}, {"Reg", "D2", Kind::Day}, {"Reg", "D3", Kind::Day}, {"Reg", "D4", Kind::Day},
    {"Book", "sakujoF", Kind::Flag}, {"Book", "count", Kind::Integer},
    {"Book", "key1", Kind::Text}, {"Book", "key2", Kind::Text}, {"Book", "ISBN", Kind::Text},
    {"Book", "yobi1_ID", Kind::Integer}, {"Book", "yobi2_ID", Kind::Integer}, {"Book", "yobi3_ID", Kind::Integer},
    {"Book", "yobi4_ID", Kind::Integer}, {"Book", "yobi5_ID", Kind::Integer},
    {"Book", "haiki_date", Kind::Day}, {"Book", "URL", Kind::Text},
    {"Name", "Seito_No2", Kind::Text}, {"Name", "PostNo", Kind::Text}, {"Name", "Adress", Kind::Text},
    {"Name", "Tel", Kind::Text}, {"Name", "syozoku_ID", Kind::Integer},
    {"yoyaku", "ISBN_ID", Kind::Text}, {"yoyaku", "yoyakuDTime", Kind::Stamp}, {"yoyaku", "Memo", Kind::Text},
};

QString typeOf(const Db& db, Kind k) {
    switch (k) {
    case Kind::Text: return db.text();
    case Kind::Integer: return db.integer();
    case Kind::Day: return db.day();
    case Kind::Flag: return db.flag();
    case Kind::Stamp: return db.onServer() ? QStringLiteral("timestamp(0)") : QStringLiteral("TIMESTAMP");
    }
    return db.text();
}

void columnsOfOlderLayouts(Db& db) {
    for (const LateColumn& c : LateColumns) {
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        if (db.hasTable(table) && !db.hasColumn(table, column))
            db.execute(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, column, typeOf(db, c.kind)));
    }
    makeLookupIndexes(db);
}

// The desk's own records beside the ledger: one row per renewal (enchou:
// the ledger row, the day, the due date it replaced) and per reminder sent
// (tokusoku); rows stay after the return, so a loan's history stays whole.
// And the library's master code as its slow hash (AccessCode). A partial
// index holds only the open loans, so the overdue list reads them by due
// date (its statements repeat the condition kashiFlg='1' word for word:
// SQLite uses a partial index only for a query that names it).
void recordTables(Db& db) {
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS enchou (\n"
                              "  AutoID %1 NOT NULL,\n"
                              "  enchoubi %2,\n"
                              "  moto_yotei %2\n"
                              ");\n"
                              "CREATE INDEX IF NOT EXISTS enchou_AutoID ON enchou (AutoID);\n"
                              "CREATE TABLE IF NOT EXISTS tokusoku (\n"
                              "  AutoID %1 Not null,\n"
                              "  tokusokubi %2 Not null\n"
                              ");\n"
                              "CREATE INDEX IF NOT EXISTS tokusoku_AutoID ON tokusoku (AutoID, tokusokubi);\n"
                              "CREATE INDEX IF NOT EXISTS kashibo_open_due ON kashibo (henkyakuyotei) WHERE kashiFlg='1';\n"
                              "CREATE TABLE IF NOT EXISTS AccessCode (ID %1 PRIMARY KEY, Hash %3 NOT NULL)")
                   .arg(db.integer(), db.onServer() ? db.day() : QStringLiteral("DateTime"), db.text()));
}

}  // namespace

void makeLookupIndexes(Db& db) {
    // The file's first pass makes its own (store/U_MakeTable.cpp), with
    // the names the original gave them.
    if (!db.onServer()) return;
    // Books by key and ISBN (and the ISBN in byte order for a title's
    // range), users by operational number, the ledger by book, by user, by
    // ISBN key and by day, reservations by ISBN key. Names carry their
    // table: the server's index names share one name space.
    db.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS book_key1 ON Book (key1);\n"
        "CREATE INDEX IF NOT EXISTS book_key2 ON Book (key2);\n"
        "CREATE INDEX IF NOT EXISTS book_isbn ON Book (ISBN);\n"
        "CREATE INDEX IF NOT EXISTS book_isbn_c ON Book ((ISBN COLLATE \"C\"));\n"
        "CREATE INDEX IF NOT EXISTS name_seito_no ON Name (seito_No);\n"
        "CREATE INDEX IF NOT EXISTS kashibo_isbn_id ON kashibo (ISBN_ID);\n"
        "CREATE INDEX IF NOT EXISTS kashibo_book_id_kashiflg ON kashibo (BOOK_ID, kashiFlg);\n"
        "CREATE INDEX IF NOT EXISTS kashibo_name_id_kashiflg ON kashibo (NAME_ID, kashiFlg);\n"
        "CREATE INDEX IF NOT EXISTS kashibo_kashidashi_day ON kashibo (kashidashibi);\n"
        "CREATE INDEX IF NOT EXISTS kashibo_henkyaku_day ON kashibo (henkyakubi);\n"
        "CREATE INDEX IF NOT EXISTS yoyaku_isbn_id_key ON yoyaku (ISBN_ID)"));
}

// Each desk session's number of its last write commit on the server,
// written inside that commit: a desk whose connection dropped during COMMIT
// reads it to learn whether the commit was done (engines/postgres
// PgConnection). The file needs none: its commit is local and never loses
// its answer.
void commitMarks(Db& db) {
    if (!db.onServer()) return;
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS WriteMark (Session varchar PRIMARY KEY, N bigint NOT NULL,"
                              " At timestamp(0))"));
}

const std::vector<Step>& steps() {
    // Ranges of versions are kept apart by feature, so that a feature's
    // steps stay together in the order they were written.
    static const std::vector<Step> all = {
        {1, "版の記録を始める", &layoutOfFirstVersion},
        // 2-9: the connection and the counter's round trips
        {2, "古い版の列と検索の索引", &columnsOfOlderLayouts},
        {3, "延長・督促の記録と図書館の暗証の表", &recordTables},
        {4, "サーバーの書き込みの記録（接続が切れた確定の確認）", &commitMarks},
        // 10-19: the calendar of closed days and loan rules by group
        {10, "休館日カレンダーと所属ごとの貸出規則", &lendingRulesTables},
        // 20-29: importing books and users, the new school year
        {20, "名簿の表（学年・組・番号・ふりがな・卒業・転出）", &rosterTables},
        // 30-39: the hold shelf and the retention of reading records
        // 40-49: stocktaking
        {40, "蔵書点検の表", &stocktakingTables},
    };
    return all;
}

int deskVersion() { return steps().empty() ? 0 : steps().back().version; }

namespace {

// One row per step applied: the version, what it made, and when.
const QString VersionTableSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS SchemaVersion (version integer PRIMARY KEY, what text, applied text)");

int readVersion(Db& db) {
    const QVariant v = db.scalar(QStringLiteral("SELECT MAX(version) FROM SchemaVersion"));
    return v.isNull() ? 0 : v.toInt();
}

}  // namespace

int storedVersion(Db& db) {
    if (!db.hasTable(QStringLiteral("SchemaVersion"))) return 0;
    return readVersion(db);
}

int upgrade(Db& db) {
    if (storedVersion(db) >= deskVersion()) return 0;
    int applied = 0;
    for (const Step& step : steps()) {
        bool done = false;
        db.transaction([&] {
            // On the server two desks' schema steps wait for each other
            // here; on the file the transaction holds the write lock.
            if (db.onServer()) db.execute(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('kivodesk schema'))"));
            db.execute(VersionTableSql);
            if (readVersion(db) >= step.version) return;
            step.apply(db);
            db.execute(QStringLiteral("INSERT INTO SchemaVersion (version, what, applied) VALUES (:v, :what, :applied)"),
                       {{QStringLiteral("v"), step.version},
                        {QStringLiteral("what"), QString::fromUtf8(step.what)},
                        {QStringLiteral("applied"), QDateTime::currentDateTime().toString(Qt::ISODate)}});
            done = true;
        });
        if (done) {
            ++applied;
            core::log::write(QStringLiteral("schema"),
                             QStringLiteral("版 %1 に更新しました: %2").arg(step.version).arg(QString::fromUtf8(step.what)));
        }
    }
    return applied;
}

}  // namespace engines::schema
