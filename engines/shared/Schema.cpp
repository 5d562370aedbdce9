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

}  // namespace

const std::vector<Step>& steps() {
    // Ranges of versions are kept apart by feature, so that a feature's
    // steps stay together in the order they were written.
    static const std::vector<Step> all = {
        {1, "版の記録を始める", &layoutOfFirstVersion},
        // 2-9: the connection and the counter's round trips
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
