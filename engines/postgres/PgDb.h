// engines::Db over the server connection (which already fails with
// core::LibraryError).
#pragma once

#include "engines/postgres/PgConnection.h"
#include "engines/shared/Db.h"

namespace engines::postgres {

// Forwards to a Connection it holds by reference, so that connection must outlive it, and two PgDb
// objects over one connection share its open transaction.
class PgDb : public engines::Db {
public:
    explicit PgDb(Connection& c) : c_(c) {}
    Dialect dialect() const override { return Dialect::Postgres; }
    store::Rows query(const QString& sql, const store::Params& params = {}) override { return c_.query(sql, params); }
    int execute(const QString& batch, const store::Params& params = {}) override { return c_.execute(batch, params); }
    void executeLater(const QString& batch, const store::Params& params = {}) override { c_.executeLater(batch, params); }
    bool hasTable(const QString& table) override { return c_.hasTable(table); }
    bool hasColumn(const QString& table, const QString& column) override { return c_.hasColumn(table, column); }
    // Inside a transaction already open the body joins it.
    void transaction(const std::function<void()>& body) override {
        // The open transaction keeps its own isolation level and its own commit: what the body
        // wrote is not final when this returns, and goes if the caller rolls back.
        if (c_.inTransaction()) return body();
        inTransaction(c_, Connection::Isolation::ReadCommitted, body);
    }

    void readAhead(const std::function<void()>& reads) override { c_.readAhead(reads); }
    bool expect(const QString& sql, const store::Params& params, bool rows = true) override {
        return c_.expect(sql, params, rows);
    }

    void snapshot(const std::function<void()>& body) override {
        // The body then reads at the isolation level of the open transaction; RepeatableRead,
        // where all its reads see one snapshot, is set only when the transaction starts here.
        if (c_.inTransaction()) return body();
        inTransaction(c_, Connection::Isolation::RepeatableRead, body);
    }

private:
    Connection& c_;
};

}  // namespace engines::postgres
