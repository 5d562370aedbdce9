#include "engines/sqlite/SqliteRenewals.h"

#include "engines/sqlite/SqliteReservations.h"

#include "engines/sqlite/SqliteLibrary.h"
#include "core/IsbnKey.h"
#include "store/Log.h"
#include "store/U_DM.h"

namespace engines::sqlite {

namespace {

// One row per renewal: the ledger row, the day of the renewal and the due
// date it replaced. Rows stay after the return, so the loan's history
// stays whole.
const QString CreateTablesSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS enchou (\n"
    "  AutoID INTEGER NOT NULL,\n"
    "  enchoubi DateTime,\n"
    "  moto_yotei DateTime\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS enchou_AutoID ON enchou (AutoID);\n");

const QString OpenLoanSql = QStringLiteral(
    "SELECT AutoID, BOOK_ID, NAME_ID, kashidashibi, henkyakuyotei FROM kashibo"
    " WHERE kashiFlg='1' AND BOOK_ID=:book ORDER BY AutoID LIMIT 1");
const QString BookIsbnSql = QStringLiteral("SELECT ISBN FROM Book WHERE Book_ID=:book");
const QString RenewalsSql = QStringLiteral("SELECT COUNT(*) FROM enchou WHERE AutoID=:id");

// Fails at once, before anything is written, while another desk holds the
// library's write lock. Nothing reads Reg.A1.
const QString WriteProbeSql = QStringLiteral("UPDATE reg SET A1='A' WHERE ID=1");

const QString RenewSql = QStringLiteral(
    "UPDATE kashibo SET henkyakuyotei=:due WHERE AutoID=:id AND kashiFlg='1';"
    "INSERT INTO enchou (AutoID, enchoubi, moto_yotei) VALUES (:id, :today, :old);");

const QString LimitSql = QStringLiteral("SELECT N1 FROM Reg WHERE ID=:ID");
const QString StoreLimitSql = QStringLiteral(
    "INSERT OR IGNORE INTO Reg (ID) VALUES (:ID);"
    "UPDATE Reg SET N1=:N1 WHERE ID=:ID");

core::RenewalLoan loanOf(const store::Row& r) {
    core::RenewalLoan l;
    l.autoId = r.integer(QStringLiteral("AutoID"));
    l.bookId = r.integer(QStringLiteral("BOOK_ID"));
    l.nameId = r.text(QStringLiteral("NAME_ID"));
    l.lendingDate = r.date(QStringLiteral("kashidashibi"));
    l.dueDate = r.date(QStringLiteral("henkyakuyotei"));
    return l;
}

}  // namespace

SqliteRenewals::SqliteRenewals(TDM& dm) : dm_(dm) {}

void SqliteRenewals::createTables(store::Connection& lib) { lib.execute(CreateTablesSql); }

int SqliteRenewals::limit() {
    return translated([&] {
        const store::Rows r = dm_.FDConnectionMain.query(LimitSql, {{QStringLiteral("ID"), LimitRow}});
        if (r.isEmpty() || r.first().isNull(QStringLiteral("N1"))) return core::renewalLimitFrom(std::nullopt);
        return core::renewalLimitFrom(r.first().integer(QStringLiteral("N1")));
    });
}

void SqliteRenewals::setLimit(int times) {
    translated([&] {
        dm_.FDConnectionMain.execute(StoreLimitSql, {{QStringLiteral("ID"), LimitRow},
                                                     {QStringLiteral("N1"), qint64(core::renewalLimitFrom(times))}});
    });
}

core::RenewalOutcome SqliteRenewals::renew(const core::RenewalRequest& request) {
    core::RenewalOutcome out;
    store::Connection& lib = dm_.FDConnectionMain;
    const store::Params book{{QStringLiteral("book"), request.bookId}};

    // A book that is not out takes no write lock.
    const store::Rows seen = lib.query(OpenLoanSql, book);
    if (seen.isEmpty()) {
        out.result = core::RenewalOutcome::NotOnLoan;
        return out;
    }
    out.loan = loanOf(seen.first());
    if (request.beforeWrite) request.beforeWrite();

    try {
        lib.execute(WriteProbeSql);
        // BEGIN IMMEDIATE: what is checked below cannot change before the
        // write; another desk's return waits for this one or fails busy.
        store::Transaction tx(lib);
        const store::Rows open = lib.query(OpenLoanSql, book);
        if (open.isEmpty()) {
            out.result = core::RenewalOutcome::NoLongerOnLoan;
            out.loan.reset();
            return out;
        }
        core::RenewalLoan loan = loanOf(open.first());

        core::RenewalFacts facts;
        facts.onLoan = true;
        facts.borrower = loan.nameId;
        // The reservations of the copy and of its title, by the rule of the
        // reserved flags and the lending checks.
        const store::Rows isbn = lib.query(BookIsbnSql, book);
        const QString key =
            isbn.isEmpty() ? QString() : isbnKey(isbn.first().text(QStringLiteral("ISBN")), dm_.settings.isbnKeyLength);
        facts.reservers << SqliteReservations(dm_).waiting(request.bookId, key);
        facts.renewals = int(lib.scalar(RenewalsSql, {{QStringLiteral("id"), loan.autoId}}).toLongLong());
        loan.renewals = facts.renewals;
        const store::Rows stored = lib.query(LimitSql, {{QStringLiteral("ID"), LimitRow}});
        facts.limit = core::renewalLimitFrom(stored.isEmpty() || stored.first().isNull(QStringLiteral("N1"))
                                                 ? std::nullopt
                                                 : std::optional<qint64>(stored.first().integer(QStringLiteral("N1"))));

        out.result = core::judgeRenewal(facts);
        if (out.result != core::RenewalOutcome::Renewed) {
            // Let the other desks go on before the librarian reads this.
            tx.rollback();
            out.loan = loan;
            return out;
        }

        const QDate due = core::renewedDueDate(request.today, request.loanPeriod, request.fixedDueDate, loan.dueDate);
        const QVariant old = open.first().value(QStringLiteral("henkyakuyotei"));
        lib.execute(RenewSql, {{QStringLiteral("id"), loan.autoId},
                               {QStringLiteral("due"), due},
                               {QStringLiteral("today"), request.today},
                               {QStringLiteral("old"), old}});
        tx.commit();
        out.previousDueDate = loan.dueDate;
        loan.dueDate = due;
        loan.renewals += 1;
        out.loan = loan;
    } catch (const store::DbError& e) {
        try {
            lib.rollback();
        } catch (const store::DbError&) {
        }
        store::log::write(QStringLiteral("DB"),
                          QStringLiteral("延長 %1: %2").arg(request.bookId).arg(e.message()));
        out.result = core::RenewalOutcome::Failed;
    }
    return out;
}

}  // namespace engines::sqlite
