// The library on a PostgreSQL server: the groups written once
// (engines/shared) over one libpq connection (PgConnection) in the
// server's dialect (engines/shared/Db.h), with the workstation's own parts
// (the work list WK01, the settings record, the window options of Regist)
// still in the workstation file HM.db3; and the write session holding the
// library's advisory write lock.
#pragma once

#include <memory>

#include "engines/postgres/PgConnection.h"
#include "engines/postgres/PgDb.h"
#include "engines/shared/GroupsLibrary.h"

class TDM;

namespace engines::postgres {


// The transaction-level advisory lock that stands for the file's write
// lock (see PgLibrary.cpp): another program holding it keeps every desk's
// writes waiting, as a write transaction on the file does.
extern const char* const WriteLockSql;

class PgLibrary : public engines::shared::GroupsLibrary {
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

    // The server's failures in the desk's words (a full disk, a missing
    // right, a lost connection), for the windows' failure boxes.
    QString takeFaultMessage() override { return conn_.takeFaultMessage(); }

private:
    Connection conn_;
    PgDb db_{conn_};
};

}  // namespace engines::postgres
