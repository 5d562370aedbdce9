// The rows an engine over store::Connection read, handed to core as
// core::Rows. The values are moved, never re-read: the daily lists of a
// month go through here whole.
#pragma once

#include "core/Rows.h"
#include "store/Row.h"

namespace engines {

inline core::Rows toCore(store::Rows&& rows) {
    QVector<store::Row> from = rows.takeRows();
    QVector<core::Row> to;
    to.reserve(from.size());
    // The rows made share the one list of names of the rows read.
    for (store::Row& r : from) to.push_back(core::Row(r.sharedNames(), r.takeValues()));
    return core::Rows(rows.takeColumns(), std::move(to));
}

inline core::Row toCore(store::Row&& row) { return core::Row(row.sharedNames(), row.takeValues()); }

}  // namespace engines
