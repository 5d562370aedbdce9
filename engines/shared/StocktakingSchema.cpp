/*
 * Makes the tables and indexes that stocktaking writes to, with the key, integer, text and day
 * types asked from Db so that one set of statements serves both engines. Each statement carries IF
 * NOT EXISTS, so a second run leaves existing tables as they are.
 */
#include "engines/shared/StocktakingSchema.h"

#include "engines/shared/Db.h"

namespace engines {

void stocktakingTables(Db& db) {
    const QString i = db.integer();
    const QString t = db.text();
    const QString d = db.day();
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS Tenken ("
                              "tenken_ID %1, tenkenbi %3 NOT NULL, scope %4, openF %2 NOT NULL, closedDay %3, "
                              "taisyou %2, tenkenzumi %2, kashidashi %2, fumei %2, tenkengai %2, fumeiMarked %2)")
                   .arg(db.autoKey(), i, d, t));
    // One stocktaking open at a time for the whole library, whichever desk
    // starts or reopens it.
    db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS tenken_one_open ON Tenken (openF) WHERE openF = 1"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS TenkenSeen (tenken_ID %1 NOT NULL, BOOK_ID %1 NOT NULL, "
                              "kind %1 NOT NULL, seenAt %2, PRIMARY KEY (tenken_ID, BOOK_ID))")
                   .arg(i, t));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS TenkenUnknown (tenken_ID %1 NOT NULL, code %2 NOT NULL, "
                              "PRIMARY KEY (tenken_ID, code))")
                   .arg(i, t));
    // BOOK_ID alone is the key, so a book carries at most one lost mark; tenken_ID tells which
    // stocktaking set it, and reopening deletes by it.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS FumeiBook (BOOK_ID %1 NOT NULL PRIMARY KEY, tenken_ID %1, "
                              "markedDay %2)")
                   .arg(i, d));
}

}  // namespace engines
