#include "engines/shared/OverdueSql.h"

#include "engines/shared/Db.h"
#include "engines/shared/LibrarySql.h"
#include "engines/shared/Mapping.h"

namespace engines::shared {

using namespace engines::sql;

namespace {

// The statements below repeat the condition of the partial index on the
// open loans (engines/shared/Schema.cpp), kashiFlg='1', word for word:
// SQLite uses a partial index only for a query that names its condition.
// :before is the day after the last due date listed, so that a due date
// stored with a time of day compares as its day. :cls NULL: every class.
const QString FileListSql = sql::OverdueOpenLoansSql + QStringLiteral(
    "   AND (:cls IS NULL OR s.SYOZOKU_ID = :cls)"
    " ORDER BY s.SYOZOKU_ID IS NULL, s.SYOZOKU_ID, CAST(n.seito_No AS INTEGER), n.seito_No,"
    "          k.henkyakuyotei, k.NAME_ID, k.BOOK_ID");

// On the server the same order: SQLite's CAST(text AS INTEGER) (the
// leading whole number, 0 when there is none, NULL for NULL), NULLs first
// and texts in byte order as on the file.
const QString SeitoNumber = QStringLiteral(
    "(CASE WHEN n.seito_No IS NULL THEN NULL"
    " WHEN n.seito_No ~ '^\\s*[-+]?[0-9]' THEN substring(n.seito_No from '^\\s*([-+]?[0-9]+)')::numeric"
    " ELSE 0 END)");
const QString ServerListSql = sql::OverdueOpenLoansSql + QStringLiteral(
    "   AND (CAST(:cls AS bigint) IS NULL OR s.SYOZOKU_ID = CAST(:cls AS bigint))"
    " ORDER BY s.SYOZOKU_ID IS NULL, s.SYOZOKU_ID, %1 NULLS FIRST, n.seito_No COLLATE \"C\" NULLS FIRST,"
    "          k.henkyakuyotei NULLS FIRST, k.NAME_ID COLLATE \"C\" NULLS FIRST, k.BOOK_ID NULLS FIRST")
                                     .arg(SeitoNumber);

}  // namespace

QVector<core::ClassEntry> OverdueSql::classes() {
    QVector<core::ClassEntry> out;
    for (const store::Row& r : db_.query(ClassesSql)) out.push_back({r.integer(0), r.text(1)});
    return out;
}

core::OverdueList OverdueSql::list(const core::OverdueQuery& query) {
    const store::Params p{
        {QStringLiteral("before"), query.baseDate.addDays(1 - query.minDays)},
        {QStringLiteral("cls"), query.classCode ? QVariant(*query.classCode) : QVariant()},
    };
    return overdueListFrom(query, db_.query(db_.onServer() ? ServerListSql : FileListSql, p));
}

void OverdueSql::recordReminders(const QVector<qint64>& loanIds, const QDate& day) {
    if (loanIds.isEmpty()) return;
    db_.transaction([&] {
        // At most one reminder per loan and day.
        for (qint64 id : loanIds) {
            const store::Params p{{QStringLiteral("AutoID"), id}, {QStringLiteral("day"), day}};
            if (db_.scalar(RemindedOnSql, p).toLongLong() == 0) db_.execute(RecordReminderSql, p);
        }
    });
}

int OverdueSql::overdueCount(const QString& nameId, const QDate& today) {
    return int(db_.scalar(overdueCountSql(QStringLiteral(":NAME_ID")), {{QStringLiteral("NAME_ID"), nameId}, {QStringLiteral("today"), today}})
                   .toLongLong());
}

int OverdueSql::overdueCountBySeitoNumber(qint64 number, const QDate& today) {
    return int(db_.scalar(overdueCountSql(nameIdOfSeitoNo(QStringLiteral("seito"))),
                          {{QStringLiteral("seito"), number}, {QStringLiteral("today"), today}})
                   .toLongLong());
}

}  // namespace engines::shared
