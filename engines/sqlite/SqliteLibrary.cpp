#include "engines/sqlite/SqliteLibrary.h"

#include <sqlite3.h>

#include "engines/sqlite/WorkstationOptions.h"
#include "engines/sqlite/SqliteSettingsRecord.h"
#include "engines/sqlite/SqliteWorkList.h"
#include "store/U_DM.h"

namespace engines::sqlite {

core::LibraryError toLibraryError(const store::DbError& e) {
    using K = core::LibraryError;
    K::Kind kind = K::Other;
    if (e.isBusy())
        kind = K::Busy;
    else
        switch (e.code() & 0xff) {
        // An extended SQLite code keeps its primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE
        // is 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT. Without the mask such codes would
        // fall through to Other.
        case SQLITE_CONSTRAINT:
        case SQLITE_FULL:
        case SQLITE_READONLY:
        case SQLITE_MISMATCH:
        case SQLITE_TOOBIG:
            kind = K::Refused;
            break;
        default:
            break;
        }
    // The error carries the unmasked code, so the extended detail is still there for whoever
    // reports it.
    return core::LibraryError(kind, e.message(), e.code(), e.statement());
}

namespace {

// Fails at once, before anything is written, while another desk holds the
// library's write lock. Nothing reads Reg.A1.
const QString WriteProbeSql = QStringLiteral("UPDATE reg SET A1='A' WHERE ID=1");

// One write on the library: the transaction opens in the constructor and ends with commit,
// rollback or the session's destruction.
class SqliteWriteSession : public core::WriteSession {
public:
    SqliteWriteSession(store::Connection& library, bool probe)
        : transaction_(translated([&] {
              // BEGIN IMMEDIATE: the desk holds the write lock from its first
              // read. The probe is the transaction's first statement, so a
              // commit is one transaction and one round of disk syncs.
              auto transaction = std::make_unique<store::Transaction>(library);
              // If the probe throws, the local transaction is destroyed on the way out and rolls
              // back, so no lock stays behind and the caller gets a core::LibraryError instead of
              // a session.
              if (probe) library.execute(WriteProbeSql);
              return transaction;
          })) {}
    void commit() override {
        // Some failures, such as a full disk, may show only at commit, so this call is translated
        // too.
        translated([&] { transaction_->commit(); });
    }
    void rollback() override {
        translated([&] { transaction_->rollback(); });
    }

private:
    std::unique_ptr<store::Transaction> transaction_;  // rolls back unless committed
};

}  // namespace

// Every engine keeps the desk's own parts in its workstation file.
engines::shared::Workstation workstationOf(TDM& dm) {
    return {std::make_unique<WorkstationOptions>(dm), std::make_unique<SqliteWorkList>(dm),
            std::make_unique<SqliteSettingsRecord>(dm)};
}

SqliteLibrary::SqliteLibrary(TDM& dm)
    : GroupsLibrary(db_, workstationOf(dm)), dm_(dm), db_(dm.FDConnectionMain) {}

// Defined here because unique_ptr needs the complete group classes to delete them, and the header
// only declares them.
SqliteLibrary::~SqliteLibrary() = default;

QString SqliteLibrary::takeFaultMessage() { return dm_.takeFaultMessage(); }

// The caller must keep the session until it commits; letting it go earlier undoes the work.
std::unique_ptr<core::WriteSession> SqliteLibrary::beginWrite(WriteStart start) {
    return std::make_unique<SqliteWriteSession>(dm_.FDConnectionMain, start == WriteStart::Probed);
}

}  // namespace engines::sqlite
