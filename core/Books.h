// The catalogue (table Book) and its storage locations (HKN).
#pragma once

#include <optional>

#include "core/Records.h"

namespace core {

class Books {
public:
    virtual ~Books() = default;
    virtual std::optional<Book> find(qint64 bookId) = 0;
    // The name of a storage location by its code; none when unknown.
    virtual std::optional<QString> storageName(qint64 code) = 0;
};

}  // namespace core
