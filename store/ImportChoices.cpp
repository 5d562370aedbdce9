/*
 * Keeps one text per kind in a single Regist row, the flag choosing the column for both reading
 * and writing.
 */
#include "store/ImportChoices.h"

#include "store/Sql.h"

namespace ImportChoices {
namespace {
// Column names cannot be bound as parameters, so the name is put into the SQL text, from these two
// literals only.
QString column(bool users) { return users ? QStringLiteral("image") : QStringLiteral("strtxt"); }
}  // namespace

QString read(store::Connection& hm, bool users) {
    const store::Rows r = hm.query(QStringLiteral("SELECT %1 FROM Regist WHERE ID=:ID").arg(column(users)),
                                   {{QStringLiteral("ID"), qint64(kRegistRow)}});
    return r.isEmpty() ? QString() : r.first().text(0);
}

void write(store::Connection& hm, bool users, const QString& text) {
    // An UPDATE alone changes nothing while the row is missing, so the insert comes first.
    hm.execute(QStringLiteral("INSERT OR IGNORE INTO Regist (ID) VALUES (:ID);"
                              "UPDATE Regist SET %1=:V WHERE ID=:ID")
                   .arg(column(users)),
               {{QStringLiteral("ID"), qint64(kRegistRow)}, {QStringLiteral("V"), text}});
}
}  // namespace ImportChoices
