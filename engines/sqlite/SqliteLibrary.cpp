#include "engines/sqlite/SqliteLibrary.h"

#include <sqlite3.h>

#include "engines/sqlite/SqliteBooks.h"
#include "engines/sqlite/SqliteBorrowers.h"
#include "engines/sqlite/SqliteDailyLists.h"
#include "engines/sqlite/SqliteLoans.h"
#include "engines/sqlite/SqliteOptions.h"
#include "engines/sqlite/SqliteReservations.h"
#include "engines/sqlite/SqliteSettingsRecord.h"
#include "engines/sqlite/SqliteWorkList.h"
#include "engines/sqlite/SqliteRenewals.h"
#include "store/U_DM.h"

namespace engines::sqlite {

core::LibraryError toLibraryError(const store::DbError& e) {
    using K = core::LibraryError;
    K::Kind kind = K::Other;
    if (e.isBusy())
        kind = K::Busy;
    else
        switch (e.code() & 0xff) {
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
    return core::LibraryError(kind, e.message(), e.code(), e.statement());
}

namespace {

// Fails at once, before anything is written, while another desk holds the
// library's write lock. Nothing reads Reg.A1.
const QString WriteProbeSql = QStringLiteral("UPDATE reg SET A1='A' WHERE ID=1");

class SqliteWriteSession : public core::WriteSession {
public:
    SqliteWriteSession(store::Connection& library, bool probe)
        : transaction_(translated([&] {
              // BEGIN IMMEDIATE: the desk holds the write lock from its first
              // read. The probe is the transaction's first statement, so a
              // commit is one transaction and one round of disk syncs.
              auto transaction = std::make_unique<store::Transaction>(library);
              if (probe) library.execute(WriteProbeSql);
              return transaction;
          })) {}
    void commit() override {
        translated([&] { transaction_->commit(); });
    }
    void rollback() override {
        translated([&] { transaction_->rollback(); });
    }

private:
    std::unique_ptr<store::Transaction> transaction_;  // rolls back unless committed
};

}  // namespace

SqliteLibrary::SqliteLibrary(TDM& dm)
    : dm_(dm),
      db_(dm.FDConnectionMain),
      borrowers_(std::make_unique<SqliteBorrowers>(dm)),
      books_(std::make_unique<SqliteBooks>(dm)),
      loans_(std::make_unique<SqliteLoans>(dm)),
      reservations_(std::make_unique<SqliteReservations>(dm)),
      dailyLists_(std::make_unique<SqliteDailyLists>(dm)),
      options_(std::make_unique<SqliteOptions>(dm)),
      workList_(std::make_unique<SqliteWorkList>(dm)),
      settingsRecord_(std::make_unique<SqliteSettingsRecord>(dm)),
      renewals_(std::make_unique<SqliteRenewals>(dm)),
      overdue_(dm.FDConnectionMain),
      statistics_(dm) {}

SqliteLibrary::~SqliteLibrary() = default;

QString SqliteLibrary::takeFaultMessage() { return dm_.takeFaultMessage(); }

std::unique_ptr<core::WriteSession> SqliteLibrary::beginWrite(WriteStart start) {
    return std::make_unique<SqliteWriteSession>(dm_.FDConnectionMain, start == WriteStart::Probed);
}

core::Borrowers& SqliteLibrary::borrowers() { return *borrowers_; }
core::Books& SqliteLibrary::books() { return *books_; }
core::Loans& SqliteLibrary::loans() { return *loans_; }
core::ReservationBook& SqliteLibrary::reservations() { return *reservations_; }
core::DailyLists& SqliteLibrary::dailyLists() { return *dailyLists_; }
core::Options& SqliteLibrary::options() { return *options_; }
core::WorkList& SqliteLibrary::workList() { return *workList_; }
core::SettingsRecord& SqliteLibrary::settingsRecord() { return *settingsRecord_; }
core::Renewals& SqliteLibrary::renewals() { return *renewals_; }

}  // namespace engines::sqlite
