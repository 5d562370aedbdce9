#include "engines/postgres/PgLibrary.h"

#include "engines/sqlite/SqliteLibrary.h"

namespace engines::postgres {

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

// Held back with BEGIN: the session's first read takes the lock in the
// same round trip, before it reads anything.
void lockForWrite(Connection& c) { c.executeLater(QString::fromLatin1(WriteLockSql)); }

class PgWriteSession : public core::WriteSession {
public:
    explicit PgWriteSession(Connection& c) : tx_(std::make_unique<Transaction>(c)) { lockForWrite(c); }
    void commit() override { tx_->commit(); }
    void rollback() override { tx_->rollback(); }
    void commitAndReadAhead(const std::function<void()>& readsAfter) override { tx_->commit(readsAfter); }

private:
    std::unique_ptr<Transaction> tx_;  // rolls back unless committed
};

}  // namespace

// ---------------------------------------------------------------- library

PgLibrary::PgLibrary(TDM& dm, ServerAddress address, Timeouts timeouts)
    : GroupsLibrary(db_, engines::sqlite::workstationOf(dm)), conn_(std::move(address), timeouts) {}

PgLibrary::~PgLibrary() = default;

std::unique_ptr<core::WriteSession> PgLibrary::beginWrite(WriteStart) {
    return std::make_unique<PgWriteSession>(conn_);
}

}  // namespace engines::postgres
