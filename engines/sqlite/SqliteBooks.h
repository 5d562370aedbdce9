// The catalogue (Book) and the storage locations (HKN).
#pragma once

#include "core/Books.h"

class TDM;

namespace engines::sqlite {

class SqliteBooks : public core::Books {
public:
    explicit SqliteBooks(TDM& dm) : dm_(dm) {}

    std::optional<core::Book> find(qint64 bookId) override;
    std::optional<QString> storageName(qint64 code) override;

private:
    TDM& dm_;
};

}  // namespace engines::sqlite
