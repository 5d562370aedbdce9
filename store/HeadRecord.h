// The settings record: the first row of the workstation table Head. Every
// reader and writer of the record goes through here, so that all of them
// mean the same row (the first by rowid) and a write on the empty table
// inserts it.
#pragma once

#include <QStringList>

#include "store/Sql.h"

namespace HeadRecord {
// The named columns of the first row; no rows when the table is empty.
store::Rows read(store::Connection& hm, const QStringList& columns);
// Every column of the first row, with its rowid as "rid"; no rows when
// the table is empty.
store::Rows readAll(store::Connection& hm);
// One column of the first row by the NULL rules: "" and 0 when NULL or
// when the table is empty.
QString text(store::Connection& hm, const QString& column);
qint64 integer(store::Connection& hm, const QString& column);
// Writes the values (keyed by column name) into the first row; inserts
// the row when the table is empty.
void write(store::Connection& hm, const store::Params& values);
void setText(store::Connection& hm, const QString& column, const QString& value);
// A record without an organisation name counts as new: the schema step
// gives it its defaults again.
bool isNew(store::Connection& hm);
}  // namespace HeadRecord
