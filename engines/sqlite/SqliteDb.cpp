#include "engines/sqlite/SqliteDb.h"

#include "engines/shared/Schema.h"
#include "store/U_MakeTable.h"

#include "engines/sqlite/SqliteLibrary.h"

namespace engines::sqlite {

void addVersionedSteps(TMakeTable& makeTable) {
    makeTable.engineSteps.push_back([](store::Connection& lib) {
        SqliteDb db(lib);
        engines::schema::upgrade(db);
    });
}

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

void SqliteDb::snapshot(const std::function<void()>& body) {
    translated([&] {
        if (c_.inTransaction()) return body();
        // A deferred read transaction: a write at another desk meanwhile
        // shows in all the reads or in none, and no write lock is taken.
        c_.execute(QStringLiteral("BEGIN"));
        try {
            body();
            c_.execute(QStringLiteral("COMMIT"));
        } catch (...) {
            if (c_.inTransaction()) {
                try {
                    c_.execute(QStringLiteral("ROLLBACK"));
                } catch (const store::DbError&) {
                }
            }
            throw;
        }
    });
}

}  // namespace engines::sqlite
