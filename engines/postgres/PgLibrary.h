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
#include "engines/postgres/PgConnection.h"
#include "engines/postgres/PgDb.h"

class TDM;
namespace engines::shared { class DeskSide; }

namespace engines::postgres {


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

private:
    TDM& dm_;
    Connection conn_;
    PgDb db_{conn_};
    std::unique_ptr<engines::shared::DeskSide> deskSide_;  // before options_, which uses it
    std::unique_ptr<core::Borrowers> borrowers_;
    std::unique_ptr<core::Books> books_;
    std::unique_ptr<core::Loans> loans_;
    std::unique_ptr<core::ReservationBook> reservations_;
    std::unique_ptr<core::DailyLists> dailyLists_;
    std::unique_ptr<core::Options> options_;
    std::unique_ptr<core::WorkList> workList_;
    std::unique_ptr<core::SettingsRecord> settingsRecord_;
    std::unique_ptr<core::Renewals> renewals_;
    std::unique_ptr<core::Overdue> overdue_;
    std::unique_ptr<core::Statistics> statistics_;
};

}  // namespace engines::postgres
