/*
 * Creates the tables of the lending rules where they are missing, with column types and key
 * clauses taken from the engine.
 */
#include "engines/shared/LendingRulesSchema.h"

#include "engines/shared/Db.h"

namespace engines {

void lendingRulesTables(Db& db) {
    // The primary key on koumoku lets storeSetting() insert a name without doubling it.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS KashiSettei (koumoku %1 PRIMARY KEY, atai %2)")
                   .arg(db.text(), db.integer()));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS Kyukanbi (ID %1, kaishibi %2 NOT NULL, syuryobi %2 NOT NULL,"
                              " kaikanF %3, memo %4)")
                   .arg(db.autoKey(), db.day(), db.flag(), db.text()));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS KashiGroup (ID %1, groupName %2, kashiNissu %3,"
                              " kashiSuu %3, enchouKaisu %3)")
                   .arg(db.autoKey(), db.text(), db.integer()));
    // The key on SYOZOKU_ID is what makes storeGroups() ignore a second group for a class.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS KashiGroupSyozoku (SYOZOKU_ID %1 PRIMARY KEY, groupID %1 NOT NULL)")
                   .arg(db.integer()));
}

}  // namespace engines
