// The library in the SQLite file KivoData.db3 and the workstation file
// HM.db3: core's interface over the data module's two connections. Every
// SQL text of the desk's work on the files lives in this folder, beside the
// operation that runs it; each group of operations has its own unit.
#pragma once

#include <memory>

#include "core/Library.h"
#include "core/LibraryError.h"
#include "engines/shared/ImportsSql.h"
#include "engines/shared/StocktakingSql.h"
#include "engines/shared/LendingRulesSql.h"
#include "engines/sqlite/SqliteDb.h"
#include "engines/sqlite/SqliteOverdue.h"
#include "engines/sqlite/SqliteStatistics.h"
#include "store/Sql.h"

#include <memory>

class TDM;

namespace engines::sqlite {

class SqliteRenewals;

// A store::DbError as core's error: busy, refused, or anything else.
core::LibraryError toLibraryError(const store::DbError& e);

// Runs body and turns a store::DbError into core::LibraryError.
template <class F>
auto translated(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const store::DbError& e) {
        throw toLibraryError(e);
    }
}

class SqliteBorrowers;
class SqliteBooks;
class SqliteLoans;
class SqliteReservations;
class SqliteDailyLists;
class SqliteOptions;
class SqliteWorkList;
class SqliteSettingsRecord;

class SqliteLibrary : public core::Library {
public:
    explicit SqliteLibrary(TDM& dm);
    ~SqliteLibrary() override;

    QString takeFaultMessage() override;

    // The write probe (Probed), then BEGIN IMMEDIATE on the library file;
    // ROLLBACK unless committed.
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

    core::Overdue& overdue() override { return overdue_; }

    core::Statistics& statistics() override { return statistics_; }

    core::Imports& imports() override { return imports_; }

    // The library file as the groups written once for both engines use it.
    engines::Db& db() { return db_; }

    core::StocktakingRecords& stocktaking() override { return stocktaking_; }
    core::LendingRules& lendingRules() override { return lendingRules_; }

private:
    TDM& dm_;
    SqliteDb db_;
    std::unique_ptr<SqliteBorrowers> borrowers_;
    std::unique_ptr<SqliteBooks> books_;
    std::unique_ptr<SqliteLoans> loans_;
    std::unique_ptr<SqliteReservations> reservations_;
    std::unique_ptr<SqliteDailyLists> dailyLists_;
    std::unique_ptr<SqliteOptions> options_;
    std::unique_ptr<SqliteWorkList> workList_;
    std::unique_ptr<SqliteSettingsRecord> settingsRecord_;
    std::unique_ptr<SqliteRenewals> renewals_;
    SqliteOverdue overdue_;
    SqliteStatistics statistics_;
    ImportsSql imports_{db_};
    engines::StocktakingSql stocktaking_{db_};
    engines::LendingRulesSql lendingRules_{db_};
};

}  // namespace engines::sqlite
