// The library in the SQLite file KivoData.db3 and the workstation file
// HM.db3: core's interface over the data module's two connections. Every
// SQL text of the desk's work on the files lives in this folder, beside the
// operation that runs it; each group of operations has its own unit.
#pragma once

#include <memory>

#include "core/LibraryError.h"
#include "engines/sqlite/SqliteDb.h"
#include "engines/shared/GroupsLibrary.h"
#include "store/Sql.h"


class TDM;

namespace engines::sqlite {


// A store::DbError as core's error: busy, refused, or anything else.
core::LibraryError toLibraryError(const store::DbError& e);

// The desk's own parts in the workstation file HM.db3 (the work list, the
// settings record, the window options), whatever engine holds the library.
engines::shared::Workstation workstationOf(TDM& dm);

// Runs body and turns a store::DbError into core::LibraryError.
template <class F>
auto translated(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const store::DbError& e) {
        throw toLibraryError(e);
    }
}

// The library file: the groups written once (engines/shared), over the
// data module's library connection.
class SqliteLibrary : public engines::shared::GroupsLibrary {
public:
    explicit SqliteLibrary(TDM& dm);
    ~SqliteLibrary() override;

    QString takeFaultMessage() override;

    // The write probe (Probed), then BEGIN IMMEDIATE on the library file;
    // ROLLBACK unless committed.
    std::unique_ptr<core::WriteSession> beginWrite(WriteStart start = WriteStart::Plain) override;

    // The library file as the groups written once for both engines use it.
    engines::Db& db() { return db_; }

private:
    TDM& dm_;
    SqliteDb db_;
};

}  // namespace engines::sqlite
