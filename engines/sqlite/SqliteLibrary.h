// The library in the SQLite file KivoData.db3: core's interface over the
// data module's connections. Every SQL text of the desk's work on the file
// lives in this folder, beside the operation that runs it.
#pragma once

#include "core/Library.h"
#include "core/LibraryError.h"
#include "engines/sqlite/SqliteStatistics.h"
#include "store/Sql.h"

class TDM;

namespace engines::sqlite {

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

class SqliteLibrary : public core::Library {
public:
    explicit SqliteLibrary(TDM& dm);

    core::Statistics& statistics() override { return statistics_; }

private:
    TDM& dm_;
    SqliteStatistics statistics_;
};

}  // namespace engines::sqlite
