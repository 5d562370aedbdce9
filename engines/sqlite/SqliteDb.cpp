#include "engines/sqlite/SqliteDb.h"

#include "engines/sqlite/SqliteLibrary.h"

namespace engines::sqlite {

store::Rows SqliteDb::query(const QString& sql, const store::Params& params) {
    return translated([&] { return c_.query(sql, params); });
}

int SqliteDb::execute(const QString& batch, const store::Params& params) {
    return translated([&] { return c_.execute(batch, params); });
}

bool SqliteDb::hasTable(const QString& table) {
    return translated([&] { return c_.hasTable(table); });
}

bool SqliteDb::hasColumn(const QString& table, const QString& column) {
    return translated([&] { return c_.hasColumn(table, column); });
}

void SqliteDb::transaction(const std::function<void()>& body) {
    translated([&] {
        // Inside a transaction already open (a desk's write session, the
        // schema pass of a new library) the body joins it.
        if (c_.inTransaction()) return body();
        store::Transaction t(c_);
        body();
        t.commit();
    });
}

}  // namespace engines::sqlite
