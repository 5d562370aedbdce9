/*
 * Answers single-row look-ups on the library connection: a book by its number, a storage location
 * by its code. A missing row comes back as an empty optional, and translated turns a
 * store::DbError into core::LibraryError.
 */
#include "engines/sqlite/SqliteBooks.h"

#include "engines/shared/LibrarySql.h"
#include "engines/shared/Mapping.h"
#include "engines/sqlite/SqliteLibrary.h"
#include "store/U_DM.h"

namespace engines::sqlite {

using namespace engines::sql;

std::optional<core::Book> SqliteBooks::find(qint64 bookId) {
    return translated([&]() -> std::optional<core::Book> {
        const store::Rows rows = dm_.FDConnectionMain.query(BookSql, {{QStringLiteral("PM1"), bookId}});
        if (rows.isEmpty()) return std::nullopt;
        return engines::shared::bookOf(rows.first());
    });
}

std::optional<QString> SqliteBooks::storageName(qint64 code) {
    return translated([&]() -> std::optional<QString> {
        const store::Rows rows = dm_.FDConnectionMain.query(StorageSql, {{QStringLiteral("PM1"), code}});
        if (rows.isEmpty()) return std::nullopt;
        // A row that exists gives a value whatever HKN holds; only an unknown code gives nullopt.
        return rows.first().text(QStringLiteral("HKN"));
    });
}

}  // namespace engines::sqlite
