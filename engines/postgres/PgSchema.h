// The library's tables on a PostgreSQL server: the same tables and column
// names as the SQLite file KivoData.db3 (unquoted, so the server folds them
// to lower case and every SQL text finds them as the desk spells them),
// the desk's own indexes, and the schema step that makes a new library
// ready as the file's schema step does.
//
// Types follow what the desk stores: whole numbers as bigint, the desk's
// booleans as smallint 1/0 (so `kashidashiF=1` and `<>0` read as on the
// file), days as date and the reservation time as timestamp(0), texts as
// varchar without a width (SQLite never held a value to its declared
// width, so no file loses a longer value on the way to the server).
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace engines { class Db; }

namespace engines::postgres {

class Connection;

struct PgColumn {
    enum Type { Integer, SmallInt, Flag, Real, Text, Day, Stamp };
    QString name;  // as the desk spells it
    Type type;
};

struct PgTable {
    QString name;  // as the desk spells it
    QVector<PgColumn> columns;
    QStringList key;        // primary key columns; none for the desk's record tables
    QString identity;       // a column numbered by the server (kashibo.AutoID)
    const PgColumn* column(const QString& name) const;  // nullptr when absent
    QStringList columnNames() const;
};

namespace schema {

// Every table of the library, in the file's order.
const QVector<PgTable>& tables();
const PgTable& table(const QString& name);  // throws std::out_of_range when unknown

// CREATE TABLE statements, each IF NOT EXISTS (the indexes are a step of
// the versioned schema, engines/shared/Schema.h).
QString creationScript();

// True when the database holds any of the library's tables.
bool holdsLibrary(Connection& c);
// The library's tables that are missing, as the desk spells them.
QStringList missingTables(Connection& c);

// The engine's schema step: tables and indexes, the option rows 1 to 10
// of Reg, the user-number scheme, and for a library without books its
// seed rows (colours, NDC names from NDC.CSV in the working folder when
// there, the three code tables) and full 13-character ISBN keys, as the
// file's schema step does; one transaction. Returns the ISBN key length
// (12 or 13).
int prepare(Connection& c, const QString& workFolder);

// The ISBN key length the library uses: 13 when Reg row 2 N3 says so,
// else 12.
int keyLength(Connection& c);

// A desk's start on the server: a library whose tables are all there at
// the desk's version is only read (the desk's user has no right to create
// anything, and PostgreSQL checks that right even for CREATE ... IF NOT
// EXISTS); one that lacks a table gets prepare(), one at an older version
// the steps above it. When that fails (a user without the right), the
// desk opens nothing: LibraryError with upgradeNeededText() above the
// server's text. Returns the ISBN key length.
int openLibrary(Connection& c, const QString& workFolder);

// The Japanese message of a library older than the desk that the desk
// could not upgrade: the version stored, the version needed and the
// administrator's command for the library at `where`.
QString upgradeNeededText(int stored, const QString& where);

// What the library lacks of the tables and columns described here (on the
// file or on the server), one line each, naming the table or column.
QStringList missingParts(engines::Db& db);

// Moves the identity sequence of kashibo past its highest AutoID, after
// rows came in with their own numbers.
void syncIdentity(Connection& c);

}  // namespace schema

}  // namespace engines::postgres
