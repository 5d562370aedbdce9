// engines::Db over the library file's connection: the file's own texts,
// every store::DbError as core::LibraryError.
#pragma once

#include "engines/shared/Db.h"
#include "store/Sql.h"

class TMakeTable;

namespace engines::sqlite {

// The numbered steps of the versioned schema as the last step of the
// file's schema pass (after the original's probes for older layouts): a
// desk's start, the demo library and `kivo-library upgrade` alike.
void addVersionedSteps(TMakeTable& makeTable);

class SqliteDb : public engines::Db {
public:
    explicit SqliteDb(store::Connection& c) : c_(c) {}
    Dialect dialect() const override { return Dialect::Sqlite; }
    store::Rows query(const QString& sql, const store::Params& params = {}) override;
    int execute(const QString& batch, const store::Params& params = {}) override;
    bool hasTable(const QString& table) override;
    bool hasColumn(const QString& table, const QString& column) override;
    void transaction(const std::function<void()>& body) override;
    void snapshot(const std::function<void()>& body) override;

private:
    store::Connection& c_;
};

}  // namespace engines::sqlite
