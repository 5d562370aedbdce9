// A whole library file into an empty database on the server: the schema,
// every table's rows with the values as the server's columns take them,
// and the ledger's numbering moved past its highest row. What `kivo-library
// move` does inside its transaction, and what the tests of core do to run
// on the server.
#pragma once

#include <QStringList>
#include <QTextStream>

#include "store/Sql.h"

namespace engines::postgres {

class Connection;

// The columns a file's table really has, in the file's order.
QStringList fileColumns(store::Connection& file, const QString& table);

// Creates the library's tables and copies every table the file has, inside
// the caller's transaction on the server; notes (a column the server has
// no place for, a table the file lacks) go to out. Throws BadValue for a
// value the server's column cannot take, core::LibraryError or
// store::DbError.
void copyLibrary(store::Connection& file, Connection& server, QTextStream& out);

}  // namespace engines::postgres
