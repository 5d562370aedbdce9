#include "engines/sqlite/SqliteBooks.h"

#include "engines/sqlite/SqliteLibrary.h"
#include "store/U_DM.h"

namespace engines::sqlite {

namespace {

const QString BookSql = QStringLiteral("SELECT * FROM Book WHERE book_ID=:PM1");
const QString StorageSql = QStringLiteral("SELECT * FROM hkn WHERE hkn_ID=:PM1");

}  // namespace

std::optional<core::Book> SqliteBooks::find(qint64 bookId) {
    return translated([&]() -> std::optional<core::Book> {
        const store::Rows rows = dm_.FDConnectionMain.query(BookSql, {{QStringLiteral("PM1"), bookId}});
        if (rows.isEmpty()) return std::nullopt;
        const store::Row& r = rows.first();
        core::Book b;
        b.bookId = r.integer(QStringLiteral("Book_ID"));
        b.isbn = r.text(QStringLiteral("ISBN"));
        b.title = r.text(QStringLiteral("syomei2"));
        b.callNumber = r.text(QStringLiteral("seikyu"));
        b.storageCode = r.text(QStringLiteral("HKN_ID"));
        b.registered = r.dateTime(QStringLiteral("tourokubi"));
        b.barred = r.boolean(QStringLiteral("kintaiF"));
        b.discarded = r.boolean(QStringLiteral("haikiF"));
        b.onLoan = r.boolean(QStringLiteral("kashidashiF"));
        return b;
    });
}

std::optional<QString> SqliteBooks::storageName(qint64 code) {
    return translated([&]() -> std::optional<QString> {
        const store::Rows rows = dm_.FDConnectionMain.query(StorageSql, {{QStringLiteral("PM1"), code}});
        if (rows.isEmpty()) return std::nullopt;
        return rows.first().text(QStringLiteral("HKN"));
    });
}

}  // namespace engines::sqlite
