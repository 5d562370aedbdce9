#include "engines/postgres/PgLibrary.h"

#include "engines/shared/CounterSql.h"
#include "engines/shared/DailyListsSql.h"
#include "engines/shared/OptionsSql.h"
#include "engines/shared/OverdueSql.h"
#include "engines/shared/RenewalsSql.h"
#include "engines/shared/ReservationsSql.h"

#include "core/DailyLists.h"
#include "engines/RowsFromStore.h"
#include "engines/shared/LibrarySql.h"
#include "engines/shared/Mapping.h"
#include "engines/sqlite/WorkstationOptions.h"
#include "engines/sqlite/SqliteSettingsRecord.h"
#include "engines/sqlite/SqliteWorkList.h"
#include "core/IsbnKey.h"
#include "store/U_DM.h"

namespace engines::postgres {

using namespace engines::sql;

// Why an advisory lock and not row locks: core's writes read first and
// write after (the lending commit checks every picked book, the borrower's
// count and the reservations, then writes the ledger, the flags and the
// reservations), and on the file everything they read stays as read
// because the desk holds the file's write lock from BEGIN IMMEDIATE on.
// One transaction-level advisory lock taken at the start of every write
// session gives the server the same order: two write sessions never
// overlap, what a session read cannot be changed by another session
// before it commits, and the lock goes with the transaction (commit,
// rollback, or a connection the server lost), so no desk can leave it
// behind. Row locks (SELECT ... FOR UPDATE) would have to name in advance
// every row each of core's reads touches, the reservations of a title
// among them, and a lending commit over several books would take them in
// an order that can deadlock against a return. Single statements outside a
// session (a memo, a reminder) need no lock: each is atomic on its own.
// Both starts wait for the lock as long as the busy timeout (lock_timeout)
// and then fail with Busy (55P03), as the file's probe and BEGIN IMMEDIATE
// wait for the file's busy timeout: the lending commit gives up where it
// gives up on the file, with the same outcome and message, and a return
// that meets a renewal waits for it instead of failing.
const char* const WriteLockSql = "SELECT pg_advisory_xact_lock(hashtext('kivodesk library write'))";

namespace {

const QString Key = QStringLiteral("PM1");

void lockForWrite(Connection& c) { c.execute(QString::fromLatin1(WriteLockSql)); }

class PgWriteSession : public core::WriteSession {
public:
    explicit PgWriteSession(Connection& c) : tx_(std::make_unique<Transaction>(c)) { lockForWrite(c); }
    void commit() override { tx_->commit(); }
    void rollback() override { tx_->rollback(); }

private:
    std::unique_ptr<Transaction> tx_;  // rolls back unless committed
};

}  // namespace

// ---------------------------------------------------------------- statistics

namespace {

// The file's statements in the server's words: the days are dates, the
// class code a number, NDC_ID a number or NULL.
// The year's loans by class and month, then the users of each class who
// borrowed (month 0), and by NDC main class and month: the ledger rows are
// first counted per borrower or book and month, so Name and Book are read
// once per borrower or book and month (as on the file).
const char* const StatClassLoansSql =
    "WITH per AS MATERIALIZED ("
    " SELECT k.NAME_ID AS who, CAST(EXTRACT(MONTH FROM k.kashidashibi) AS integer) AS month, COUNT(*) AS loans"
    " FROM kashibo k WHERE k.kashidashibi BETWEEN :first AND :last GROUP BY 1, 2),"
    " j AS MATERIALIZED ("
    " SELECT CASE WHEN n.NAME_ID IS NULL THEN 1 ELSE 0 END AS gone, n.syozoku_ID AS class, per.who, per.month, per.loans"
    " FROM per LEFT JOIN Name n ON n.NAME_ID = per.who)"
    " SELECT gone, class, month, CAST(SUM(loans) AS bigint) AS loans FROM j GROUP BY gone, class, month"
    " UNION ALL"
    " SELECT 0, class, 0, COUNT(DISTINCT who) FROM j WHERE gone = 0 GROUP BY class";
const char* const StatNdcLoansSql =
    "WITH per AS MATERIALIZED ("
    " SELECT k.BOOK_ID AS book, CAST(EXTRACT(MONTH FROM k.kashidashibi) AS integer) AS month, COUNT(*) AS loans"
    " FROM kashibo k WHERE k.kashidashibi BETWEEN :first AND :last GROUP BY 1, 2)"
    " SELECT CASE WHEN b.NDC_ID >= 0 AND b.NDC_ID < 1000 THEN CAST(trunc(b.NDC_ID / 100) AS integer) ELSE -1 END AS ndc,"
    " per.month, CAST(SUM(per.loans) AS bigint) AS loans"
    " FROM per LEFT JOIN Book b ON b.BOOK_ID = per.book GROUP BY 1, 2";
const char* const StatUsersSql = "SELECT syozoku_ID AS class, COUNT(*) AS users FROM Name GROUP BY 1";
const char* const StatClassNamesSql = "SELECT SYOZOKU_ID, SYOZOKU FROM SYOZOKU";
const char* const StatNdcNamesSql =
    "SELECT CAST(trunc(NDC_ID / 100) AS integer), NDC FROM NDC"
    " WHERE NDC_ID IN (0, 100, 200, 300, 400, 500, 600, 700, 800, 900)";
const char* const StatTopSql =
    "WITH g AS ("
    " SELECT CASE WHEN COALESCE(k.ISBN_ID, '') <> '' THEN k.ISBN_ID END AS isbn,"
    " CASE WHEN COALESCE(k.ISBN_ID, '') = '' THEN k.BOOK_ID END AS book,"
    " COUNT(*) AS loans, COUNT(DISTINCT k.BOOK_ID) AS copies,"
    " MIN(b.BOOK_ID) AS present, MIN(k.BOOK_ID) AS lent"
    " FROM kashibo k LEFT JOIN Book b ON b.BOOK_ID = k.BOOK_ID"
    " WHERE k.kashidashibi BETWEEN :first AND :last"
    " GROUP BY 1, 2)"
    " SELECT COALESCE(g.isbn, ''), COALESCE(g.present, g.lent), g.copies, g.loans, COALESCE(t.syomei2, '') AS title,"
    " g.present IS NOT NULL"
    " FROM g LEFT JOIN Book t ON t.BOOK_ID = g.present"
    " ORDER BY g.loans DESC, COALESCE(t.syomei2, '') COLLATE \"C\", COALESCE(g.isbn, '') COLLATE \"C\","
    " COALESCE(g.present, g.lent)"
    " LIMIT CAST(:top AS bigint)";

}  // namespace

class PgStatistics : public core::Statistics {
public:
    explicit PgStatistics(Connection& c) : c_(c) {}
    core::YearFigures schoolYear(const core::SchoolYear& year) override {
        const store::Params range{{QStringLiteral("first"), year.first()}, {QStringLiteral("last"), year.last()}};
        shared::YearRows rows;
        // One snapshot for every table, and no lock on anything.
        auto read = [&] {
            rows.classLoans = c_.query(QString::fromLatin1(StatClassLoansSql), range);
            rows.ndcLoans = c_.query(QString::fromLatin1(StatNdcLoansSql), range);
            rows.users = c_.query(QString::fromLatin1(StatUsersSql));
            rows.classNames = c_.query(QString::fromLatin1(StatClassNamesSql));
            rows.ndcNames = c_.query(QString::fromLatin1(StatNdcNamesSql));
            store::Params topParams = range;
            topParams.insert(QStringLiteral("top"), qint64(core::YearFigures::TopCount));
            rows.top = c_.query(QString::fromLatin1(StatTopSql), topParams);
        };
        if (c_.inTransaction()) {
            read();
        } else {
            Transaction t(c_, Connection::Isolation::RepeatableRead);
            read();
            t.commit();
        }
        return shared::yearFiguresFrom(year, rows);
    }

private:
    Connection& c_;
};

// ---------------------------------------------------------------- library

PgLibrary::PgLibrary(TDM& dm, ServerAddress address, Timeouts timeouts)
    : dm_(dm),
      conn_(std::move(address), timeouts),
      deskSide_(std::make_unique<engines::sqlite::WorkstationOptions>(dm)),
      borrowers_(std::make_unique<shared::BorrowersSql>(db_)),
      books_(std::make_unique<shared::BooksSql>(db_)),
      loans_(std::make_unique<shared::LoansSql>(db_)),
      reservations_(std::make_unique<shared::ReservationsSql>(db_)),
      dailyLists_(std::make_unique<shared::DailyListsSql>(db_)),
      options_(std::make_unique<shared::OptionsSql>(db_, *deskSide_)),
      workList_(std::make_unique<engines::sqlite::SqliteWorkList>(dm)),
      settingsRecord_(std::make_unique<engines::sqlite::SqliteSettingsRecord>(dm)),
      renewals_(std::make_unique<shared::RenewalsSql>(db_)),
      overdue_(std::make_unique<shared::OverdueSql>(db_)),
      statistics_(std::make_unique<PgStatistics>(conn_)) {}

PgLibrary::~PgLibrary() = default;

std::unique_ptr<core::WriteSession> PgLibrary::beginWrite(WriteStart) {
    return std::make_unique<PgWriteSession>(conn_);
}

core::Borrowers& PgLibrary::borrowers() { return *borrowers_; }
core::Books& PgLibrary::books() { return *books_; }
core::Loans& PgLibrary::loans() { return *loans_; }
core::ReservationBook& PgLibrary::reservations() { return *reservations_; }
core::DailyLists& PgLibrary::dailyLists() { return *dailyLists_; }
core::Options& PgLibrary::options() { return *options_; }
core::WorkList& PgLibrary::workList() { return *workList_; }
core::SettingsRecord& PgLibrary::settingsRecord() { return *settingsRecord_; }
core::Renewals& PgLibrary::renewals() { return *renewals_; }
core::Overdue& PgLibrary::overdue() { return *overdue_; }
core::Statistics& PgLibrary::statistics() { return *statistics_; }

}  // namespace engines::postgres
