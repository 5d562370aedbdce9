#include "engines/sqlite/SqliteOverdue.h"

#include "engines/sqlite/SqliteLibrary.h"
#include "store/Sql.h"

namespace engines::sqlite {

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

const QString ClassesSql = QStringLiteral("SELECT SYOZOKU_ID, SYOZOKU FROM SYOZOKU ORDER BY SYOZOKU_ID");

// :before is the day after the last due date listed, so that a due date
// stored with a time of day compares as its day. :cls NULL: every class.
const QString ListSql = QStringLiteral(
    "SELECT k.AutoID, s.SYOZOKU_ID, s.SYOZOKU, k.NAME_ID, n.seito_No, n.NAME, k.BOOK_ID, b.syomei2,"
    "       k.kashidashibi, k.henkyakuyotei,"
    "       (SELECT COUNT(*) FROM tokusoku t WHERE t.AutoID = k.AutoID) AS kaisuu,"
    "       (SELECT MAX(t.tokusokubi) FROM tokusoku t WHERE t.AutoID = k.AutoID) AS saisyu"
    "  FROM kashibo k"
    "  LEFT JOIN Name n ON n.NAME_ID = k.NAME_ID"
    "  LEFT JOIN SYOZOKU s ON s.SYOZOKU_ID = n.syozoku_ID"
    "  LEFT JOIN Book b ON b.BOOK_ID = k.BOOK_ID"
    " WHERE k.kashiFlg='1' AND k.henkyakuyotei < :before"
    "   AND (:cls IS NULL OR s.SYOZOKU_ID = :cls)"
    " ORDER BY s.SYOZOKU_ID IS NULL, s.SYOZOKU_ID, CAST(n.seito_No AS INTEGER), n.seito_No,"
    "          k.henkyakuyotei, k.NAME_ID, k.BOOK_ID");

const QString RecordSql = QStringLiteral("INSERT INTO tokusoku (AutoID, tokusokubi) VALUES (:AutoID, :day)");

const QString CountSql = QStringLiteral(
    "SELECT COUNT(*) FROM kashibo"
    " WHERE NAME_ID = :NAME_ID AND kashiFlg='1' AND henkyakuyotei < :today");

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
        core::OverdueList list;
        list.query = query;
        const store::Params p{
            {QStringLiteral("before"), query.baseDate.addDays(1 - query.minDays)},
            {QStringLiteral("cls"), query.classCode ? QVariant(*query.classCode) : QVariant()},
        };
        const store::Rows rows = lib_.query(ListSql, p);
        list.rows.reserve(rows.size());
        for (const store::Row& r : rows) {
            core::OverdueRow o;
            o.loanId = r.integer(0);
            if (!r.value(1).isNull()) {
                o.classCode = r.integer(1);
                o.className = r.text(2);
            } else {
                o.className = core::NoClassName;
            }
            o.nameId = r.text(3);
            o.userNumber = r.text(4);
            o.name = r.text(5);
            o.bookId = r.integer(6);
            o.title = r.text(7);
            o.lent = store::Row::asDate(r.value(8));
            o.due = store::Row::asDate(r.value(9));
            o.daysOverdue = o.due.isValid() ? int(o.due.daysTo(query.baseDate)) : 0;
            o.reminders = int(r.integer(10));
            o.lastReminder = store::Row::asDate(r.value(11));
            list.rows.push_back(o);
        }
        return list;
    });
}

void SqliteOverdue::recordReminders(const QVector<qint64>& loanIds, const QDate& day) {
    if (loanIds.isEmpty()) return;
    translated([&] {
        store::Transaction t(lib_);
        for (qint64 id : loanIds) lib_.execute(RecordSql, {{QStringLiteral("AutoID"), id}, {QStringLiteral("day"), day}});
        t.commit();
    });
}

int SqliteOverdue::overdueCount(const QString& nameId, const QDate& today) {
    return translated([&] {
        return int(lib_.scalar(CountSql, {{QStringLiteral("NAME_ID"), nameId}, {QStringLiteral("today"), today}}).toLongLong());
    });
}

}  // namespace engines::sqlite
