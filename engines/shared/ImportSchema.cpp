/*
 * Creates the roster table Meibo with column types supplied by the engine, so one statement serves
 * both dialects; on a library that already has the table it changes nothing.
 */
#include "engines/shared/ImportSchema.h"

#include "engines/shared/Db.h"

namespace engines {

void rosterTables(Db& db) {
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS Meibo ("
                              " NAME_ID %1 NOT NULL PRIMARY KEY,"
                              " gakunen %2,"
                              " kumi %1,"
                              " bangou %2,"
                              " furigana %1,"
                              " taisyoF %3,"
                              " taisyobi %4)")
                   .arg(db.text(), db.integer(), db.flag(), db.day()));
}

}  // namespace engines
