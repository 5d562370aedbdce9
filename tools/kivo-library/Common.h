// What the commands share: the library file opened read-only, the server
// connection of a tool (longer waits than a desk's, no statement limit),
// and the columns a file's table really has.
#pragma once

#include <QFileInfo>
#include <QStringList>
#include <memory>

#include "engines/postgres/PgConnection.h"
#include "engines/postgres/PgCopy.h"
#include "store/Sql.h"

namespace kivolibrary {

inline std::unique_ptr<store::Connection> openFile(const QString& file) {
    if (!QFileInfo(file).isFile()) throw store::DbError(QStringLiteral("ファイルがありません: %1").arg(file));
    auto c = std::make_unique<store::Connection>();
    c->setReadOnly(true);
    c->setBusyTimeout(20000);
    c->setDatabase(file);
    c->open();
    return c;
}

inline std::unique_ptr<engines::postgres::Connection> openServer(const QString& conninfo) {
    engines::postgres::Timeouts t;
    t.busyMs = 30000;     // a desk's write finishes well within this
    t.statementMs = 0;    // a whole library's copy takes as long as it takes
    t.clientMs = 0;       // and has no deadline of the desk's either; keepalives find a dead server
    // Between two statements of a copy the tool reads the file: a pause
    // of its own, longer than a desk's; a tool that hangs still lets go.
    t.idleInTransactionMs = 60000;
    auto c = std::make_unique<engines::postgres::Connection>(engines::postgres::ServerAddress::fromConninfo(conninfo), t);
    c->open();
    return c;
}

using engines::postgres::fileColumns;

}  // namespace kivolibrary
