/*
 * Keeps all access to the settings on one row of Head, the one with the lowest rowid. The
 * single-value readers go through read, and setText goes through write, which decides between
 * INSERT and UPDATE. Column names become part of the SQL text, so they must never come from user
 * input.
 */
#include "store/HeadRecord.h"

namespace HeadRecord {

namespace {
const QString kFirstRowid = QStringLiteral("SELECT rowid FROM Head ORDER BY rowid LIMIT 1");
}

store::Rows read(store::Connection& hm, const QStringList& columns) {
    return hm.query(QStringLiteral("SELECT %1 FROM Head ORDER BY rowid LIMIT 1").arg(columns.join(QLatin1Char(','))));
}

store::Rows readAll(store::Connection& hm) {
    // In SQLite * leaves out the implicit rowid, so it is selected by name.
    return hm.query(QStringLiteral("SELECT rowid AS rid, * FROM Head ORDER BY rowid LIMIT 1"));
}

QString text(store::Connection& hm, const QString& column) {
    store::Rows r = read(hm, {column});
    return r.isEmpty() ? QString() : r.first().text(0);
}

qint64 integer(store::Connection& hm, const QString& column) {
    store::Rows r = read(hm, {column});
    return r.isEmpty() ? 0 : r.first().integer(0);
}

void write(store::Connection& hm, const store::Params& values) {
    // Without values the SQL built below would have an empty SET or column list and fail.
    if (values.isEmpty()) return;
    // Column names come from the callers' code, the values are bound.
    QStringList sets, names, marks;
    // One pass fills all three lists, so names and marks pair up by position; a key meisyou gives
    // meisyou=:meisyou.
    for (auto it = values.begin(); it != values.end(); ++it) {
        sets << it.key() + QStringLiteral("=:") + it.key();
        names << it.key();
        marks << QLatin1Char(':') + it.key();
    }
    QVariant rowid = hm.scalar(kFirstRowid);
    if (rowid.isNull()) {
        hm.execute(QStringLiteral("INSERT INTO Head (%1) VALUES (%2)").arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                   values);
    } else {
        store::Params p = values;
        // This key shares the map with the column values, so no column may bear the same name.
        p.insert(QStringLiteral("HeadRowid"), rowid.toLongLong());
        hm.execute(QStringLiteral("UPDATE Head SET %1 WHERE rowid=:HeadRowid").arg(sets.join(QLatin1Char(','))), p);
    }
}

void setText(store::Connection& hm, const QString& column, const QString& value) {
    write(hm, {{column, value}});
}

// A NULL name and an empty table also read as "", so both count as new.
bool isNew(store::Connection& hm) { return text(hm, QStringLiteral("meisyou")).isEmpty(); }

}  // namespace HeadRecord
