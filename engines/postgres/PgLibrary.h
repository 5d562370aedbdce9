// The library on a PostgreSQL server: core's interface over one libpq
// connection (PgConnection), with the workstation's own parts (the work
// list WK01, the settings record, the window options of Regist) still in
// the workstation file HM.db3 through the SQLite engine's units. The texts
// that read alike on both engines are engines/shared/LibrarySql.h; the
// server's own dialect (COALESCE, ON CONFLICT, the flags compared as text,
// days as dates, NULLs first and byte order as in the file) is here.
#pragma once

#include <memory>

#include "core/Library.h"
#include "engines/shared/StocktakingSql.h"
#include "engines/postgres/PgConnection.h"
#include "engines/postgres/PgDb.h"
#include "engines/shared/LendingRulesSql.h"
#include "engines/shared/ImportsSql.h"

class TDM;

namespace engines::postgres {

class PgBorrowers;
class PgBooks;
class PgLoans;
class PgReservations;
class PgDailyLists;
class PgOptions;
class PgRenewals;
class PgOverdue;
class PgStatistics;

// The transaction-level advisory lock that stands for the file's write
// lock (see PgLibrary.cpp): another program holding it keeps every desk's
// writes waiting, as a write transaction on the file does.
extern const char* const WriteLockSql;

class PgLibrary : public core::Library {
public:
    // Connects at the first action, not here.
    PgLibrary(TDM& dm, ServerAddress address, Timeouts timeouts = {});
    ~PgLibrary() override;

    Connection& connection() { return conn_; }
    // The server as the groups written once for both engines use it.
    engines::Db& db() { return db_; }

    // A server transaction holding the library's write lock, waiting for
    // another desk's for the busy timeout and then failing Busy (Plain and
    // Probed alike, as on the file). Rolls back unless committed.
    std::unique_ptr<core::WriteSession> beginWrite(WriteStart start = WriteStart::Plain) override;

    core::Borrowers& borrowers() override;
    core::Books& books() override;
    core::Loans& loans() override;
    core::ReservationBook& reservations() override;
    core::DailyLists& dailyLists() override;
    core::Options& options() override;
    core::WorkList& workList() override;
    core::SettingsRecord& settingsRecord() override;
    core::Renewals& renewals() override;
    core::Overdue& overdue() override;
    core::Statistics& statistics() override;
    core::Imports& imports() override { return imports_; }
    core::StocktakingRecords& stocktaking() override { return stocktaking_; }
    core::LendingRules& lendingRules() override { return lendingRules_; }
    // The server's failures in the desk's words (a full disk, a missing
    // right, a lost connection), for the windows' failure boxes.
    QString takeFaultMessage() override { return conn_.takeFaultMessage(); }

private:
    TDM& dm_;
    Connection conn_;
    PgDb db_{conn_};
    std::unique_ptr<PgBorrowers> borrowers_;
    std::unique_ptr<PgBooks> books_;
    std::unique_ptr<PgLoans> loans_;
    std::unique_ptr<PgReservations> reservations_;
    std::unique_ptr<PgDailyLists> dailyLists_;
    std::unique_ptr<PgOptions> options_;
    std::unique_ptr<core::WorkList> workList_;
    std::unique_ptr<core::SettingsRecord> settingsRecord_;
    std::unique_ptr<PgRenewals> renewals_;
    std::unique_ptr<PgOverdue> overdue_;
    std::unique_ptr<PgStatistics> statistics_;
    ImportsSql imports_{db_};
    engines::StocktakingSql stocktaking_{db_};
    engines::LendingRulesSql lendingRules_{db_};
};

}  // namespace engines::postgres
