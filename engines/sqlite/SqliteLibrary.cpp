#include "engines/sqlite/SqliteLibrary.h"

#include <sqlite3.h>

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

SqliteLibrary::SqliteLibrary(TDM& dm) : dm_(dm), statistics_(dm) {}

}  // namespace engines::sqlite
