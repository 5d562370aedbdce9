// One connection to the library on a PostgreSQL server, through libpq:
// statements and batches with the desk's named parameters (bound, never
// pasted), rows with the desk's NULL rules (store::Row and store::Rows, so
// the engine's operations read like the file engine's), transactions with
// a retry for serialization failures, and every failure as
// core::LibraryError (busy, refused, other).
//
// A desk waits for another desk's row locks for the busy timeout
// (lock_timeout) and then reports busy; a statement timeout keeps it from
// hanging on a server that stopped answering. A connection that the server
// dropped (a restart, a network cut) fails the action it was in and is
// opened again at the next action; a drop noticed between actions is
// mended before the action runs.
#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>
#include <functional>

#include "core/LibraryError.h"
#include "store/Sql.h"

struct pg_conn;

namespace engines::postgres {

// Where the server is and who the desk is there. No password: libpq reads
// it from its password file (PGPASSFILE, ~/.pgpass, or `pgpass` in the
// desk's working folder when only its owner may read it), and TLS and the
// rest follow libpq's own settings (PGSSLMODE, a service file).
struct ServerAddress {
    QString host;      // a host name, an address, or the folder of a local socket
    int port = 0;      // 0: libpq's default
    QString database;
    QString user;
    QString conninfo;  // instead of the fields: a libpq connection string or URI
    QString passFile;  // set by applyWorkFolderPassFile or by the caller

    static ServerAddress fromConninfo(const QString& conninfo);
    // "host=... port=... dbname=... user=..." for messages and logs; never
    // holds a password.
    QString describe() const;
};

// Uses `pgpass` in the working folder as libpq's password file when
// PGPASSFILE is not set and only the file's owner may read and write it
// (mode 0600); a file others may read is not used (and the log says why).
// Returns the file used, or an empty text.
QString applyWorkFolderPassFile(ServerAddress& address, const QString& workFolder);

// PostgreSQL's SQLSTATE packed into an int (six bits a character, as the
// server packs it): the code of a LibraryError from this engine.
int packSqlState(const QByteArray& sqlState);
QByteArray unpackSqlState(int code);

// A server error as core's error: busy for lock waits past the busy
// timeout, serialization failures and deadlocks; refused for constraints,
// bad values, a full disk, a read-only server and missing rights; other
// for anything else.
core::LibraryError::Kind kindOfSqlState(const QByteArray& sqlState);

// The Japanese first line above the server's text when the connection is
// lost or cannot be made.
QString connectionLostLine();
QString cannotConnectLine();

struct Timeouts {
    int busyMs = 5000;        // lock_timeout: a desk waits this long for another desk's rows
    int statementMs = 60000;  // statement_timeout: no statement runs longer
    int connectSeconds = 10;  // connect_timeout
};

class Connection {
public:
    Connection();
    explicit Connection(ServerAddress address, Timeouts timeouts = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setAddress(ServerAddress address);  // closes the connection first
    const ServerAddress& address() const { return address_; }
    void setTimeouts(const Timeouts& t);
    const Timeouts& timeouts() const { return timeouts_; }

    // Connects (LibraryError Other with cannotConnectLine() on failure).
    void open();
    void close();
    bool isOpen() const;
    // Times the connection was made again after a loss.
    int reconnects() const { return reconnects_; }

    // The round trips to the server made by every connection of this
    // process (each statement sent and its answer read; the connection's
    // own session settings included), for the benchmark's count per action.
    static quint64 roundTrips();

    // One statement; a text holding more is refused before anything runs.
    store::Rows query(const QString& sql, const store::Params& params = {});
    QVariant scalar(const QString& sql, const store::Params& params = {});
    // Every statement of a batch (separated by ';'), each named parameter
    // bound wherever it occurs. Returns the rows changed by the batch.
    int execute(const QString& batch, const store::Params& params = {});

    // BEGIN ... (READ COMMITTED by default: the writes lock their rows with
    // SELECT ... FOR UPDATE; SERIALIZABLE for the writes that retry).
    enum class Isolation { ReadCommitted, RepeatableRead, Serializable };
    void begin(Isolation isolation = Isolation::ReadCommitted);
    void commit();
    // Never throws: a transaction on a lost connection is already gone.
    void rollback() noexcept;
    bool inTransaction() const;

    bool hasTable(const QString& table);
    bool hasColumn(const QString& table, const QString& column);

    // The server's version number (150018 for 15.18); 0 before connecting.
    int serverVersion() const;

    pg_conn* handle() { return conn_; }

private:
    void ensureOpen();
    void connect();
    [[noreturn]] void failFromResult(void* result, const QString& statement);
    [[noreturn]] void failLost(const QString& statement);
    store::Rows run(const QByteArray& sql, const QVector<QByteArray>& values, const QVector<bool>& nulls,
                    const QString& original, int* changed);
    // The statements of a batch in one round trip (libpq's pipeline mode).
    bool runPipeline(const QVector<QByteArray>& sqls, const QVector<QVector<QByteArray>>& values,
                     const QVector<QVector<bool>>& nulls, int* changed);

    ServerAddress address_;
    Timeouts timeouts_;
    pg_conn* conn_ = nullptr;
    bool everConnected_ = false;
    bool txOpen_ = false;  // from begin to commit or rollback, whatever became of the connection
    int reconnects_ = 0;
};

// A desk SQL text cut into its statements, each with ':name' parameters
// turned into $1, $2, ... (one number per name, case-insensitive) and the
// names in the order of their numbers. Quotes, dollar quotes, comments and
// '::' casts are left alone.
struct Statement {
    QByteArray sql;
    QStringList names;
};
QVector<Statement> splitStatements(const QString& batch);

// Rolls back unless committed, as store::Transaction does.
class Transaction {
public:
    explicit Transaction(Connection& c, Connection::Isolation isolation = Connection::Isolation::ReadCommitted);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();

private:
    Connection& c_;
    bool done_ = false;
};

// Runs body in a transaction and commits; a serialization failure or a
// deadlock (the server chose this desk to give way) rolls back and runs
// body again, up to `attempts` times, after a short random pause. A lock
// held past the busy timeout is not retried: it is the desk's "busy".
void inTransaction(Connection& c, Connection::Isolation isolation, const std::function<void()>& body,
                   int attempts = 5);

}  // namespace engines::postgres
