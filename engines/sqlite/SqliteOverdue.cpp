#include "engines/sqlite/SqliteOverdue.h"

#include "engines/shared/LibrarySql.h"
#include "engines/shared/Mapping.h"
#include "engines/sqlite/SqliteLibrary.h"
#include "store/Sql.h"

namespace engines::sqlite {

using namespace engines::sql;

namespace {

// A partial index holds only the open loans (a few hundred rows whatever
// the ledger's size), so the list reads them by due date. The statements
// below repeat its condition kashiFlg='1' word for word: SQLite uses a
// partial index only for a query that names its condition.
const QString CreateTablesSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS tokusoku (\n"
    "  AutoID INTEGER Not null,\n"
    "  tokusokubi DateTime Not null\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS tokusoku_AutoID ON tokusoku (AutoID, tokusokubi);\n"
    "CREATE INDEX IF NOT EXISTS kashibo_open_due ON kashibo (henkyakuyotei) WHERE kashiFlg='1';\n");

// :before is the day after the last due date listed, so that a due date
// stored with a time of day compares as its day. :cls NULL: every class.
const QString ListSql = sql::OverdueOpenLoansSql + QStringLiteral(
    "   AND (:cls IS NULL OR s.SYOZOKU_ID = :cls)"
    " ORDER BY s.SYOZOKU_ID IS NULL, s.SYOZOKU_ID, CAST(n.seito_No AS INTEGER), n.seito_No,"
    "          k.henkyakuyotei, k.NAME_ID, k.BOOK_ID");

}  // namespace

SqliteOverdue::SqliteOverdue(store::Connection& library) : lib_(library) {}

void SqliteOverdue::createTables(store::Connection& library) { library.execute(CreateTablesSql); }

QVector<core::ClassEntry> SqliteOverdue::classes() {
    return translated([&] {
        QVector<core::ClassEntry> out;
        for (const store::Row& r : lib_.query(ClassesSql)) out.push_back({r.integer(0), r.text(1)});
        return out;
    });
}

core::OverdueList SqliteOverdue::list(const core::OverdueQuery& query) {
    return translated([&] {
        const store::Params p{
            {QStringLiteral("before"), query.baseDate.addDays(1 - query.minDays)},
            {QStringLiteral("cls"), query.classCode ? QVariant(*query.classCode) : QVariant()},
        };
        return engines::shared::overdueListFrom(query, lib_.query(ListSql, p));
    });
}

void SqliteOverdue::recordReminders(const QVector<qint64>& loanIds, const QDate& day) {
    if (loanIds.isEmpty()) return;
    translated([&] {
        store::Transaction t(lib_);
        for (qint64 id : loanIds) {
            const store::Params p{{QStringLiteral("AutoID"), id}, {QStringLiteral("day"), day}};
            if (lib_.scalar(RemindedOnSql, p).toLongLong() == 0) lib_.execute(RecordReminderSql, p);
        }
        t.commit();
    });
}

int SqliteOverdue::overdueCount(const QString& nameId, const QDate& today) {
    return translated([&] {
        return int(lib_.scalar(OverdueCountSql, {{QStringLiteral("NAME_ID"), nameId}, {QStringLiteral("today"), today}}).toLongLong());
    });
}

}  // namespace engines::sqlite
