#include "engines/shared/HoldShelfSchema.h"

#include "engines/shared/Db.h"

namespace engines::schema {

void holdShelfTables(Db& db) {
    const QString integer = db.integer();
    const QString text = db.text();
    const QString day = db.day();
    // One hold per copy: the copy is the key. The reservation is named by
    // its own key (its copy and number), so that the queue it belongs to is
    // the reservation list's.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS torioki ("
                              "BOOK_ID %1 NOT NULL PRIMARY KEY,"
                              " yoyakuBook_ID %1 NOT NULL,"
                              " yoyaku_No %1 NOT NULL,"
                              " NAME_ID %2 NOT NULL,"
                              " toriokibi %3 NOT NULL,"
                              " kigen %3 NOT NULL)")
                   .arg(integer, text, day));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS torioki_yoyaku ON torioki (yoyakuBook_ID, yoyaku_No)"));
    // One row, made when a setting is first stored (a library moved to the
    // server brings its own); no row: 7 days of holding, every record kept.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS HoldSettings ("
                              "ID %1 NOT NULL PRIMARY KEY,"
                              " holdDays %1,"
                              " keepDays %1,"
                              " forgottenOn %2)")
                   .arg(integer, day));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS YearReaders ("
                              "NAME_ID %1 NOT NULL,"
                              " nendo %2 NOT NULL,"
                              " PRIMARY KEY (NAME_ID, nendo))")
                   .arg(text, integer));
    // What a forgotten ledger row keeps: the class the year's figures
    // counted it in, that class's grade, whether its user was registered,
    // and the day it was forgotten (NULL: not forgotten).
    const struct {
        const char* name;
        QString type;
    } columns[] = {{"kashiSyozoku", integer}, {"kashiGakunen", integer}, {"kashiTouroku", integer}, {"wasurebi", day}};
    for (const auto& c : columns)
        if (!db.hasColumn(QStringLiteral("kashibo"), QLatin1String(c.name)))
            db.execute(QStringLiteral("ALTER TABLE kashibo ADD COLUMN %1 %2").arg(QLatin1String(c.name), c.type));
}

}  // namespace engines::schema
