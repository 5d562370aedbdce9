// The settings record: the first row of the workstation table Head. Every
// reader uses its first row; every writer edits that row, and a write on
// the empty table inserts it.
#pragma once

#include <QStringList>

#include "store/Sql.h"

namespace HeadRecord {
// The named columns of the first row; no rows when the table is empty.
store::Rows read(store::Connection& hm, const QStringList& columns);
QString text(store::Connection& hm, const QString& column);
// Writes the values (keyed by column name) into the first row.
void write(store::Connection& hm, const store::Params& values);
void setText(store::Connection& hm, const QString& column, const QString& value);
}  // namespace HeadRecord
