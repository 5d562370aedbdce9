// One connection to the library on a PostgreSQL server, through libpq:
// statements and batches with the desk's named parameters (bound, never
// pasted), rows with the desk's NULL rules (store::Row and store::Rows, so
// the engine's operations read like the file engine's), transactions with
// a retry for serialization failures, and every failure as
// core::LibraryError (busy, refused, other).
//
// A desk waits for another desk's row locks for the busy timeout
// (lock_timeout) and then reports busy. Every call has a deadline of the
// desk's own (the socket polled, the statement cancelled when it passes),
// so a server that stopped answering or a cut cable never freezes the
// window longer than that; a connection that the server dropped (a
// restart, a network cut) fails the action it was in and is opened again
// at the next action; a drop noticed between actions is mended before the
// action runs. A desk that freezes or vanishes inside a write cannot keep
// the library's write lock: the server ends a transaction left idle
// (idle_in_transaction_session_timeout) and both ends probe a silent peer
// (TCP keepalives, tcp_user_timeout).
//
// A commit whose answer is lost is resolved, not guessed: each write
// transaction records the session's number of it in WriteMark inside the
// same commit, and when the connection drops during COMMIT the desk
// connects again, waits until the old session is gone and reads the mark.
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
    // Why a pgpass in the working folder was not used; shown with a failed
    // connection, since the server's answer then names only the missing
    // password.
    QString passFileProblem;
    // A server reached over TCP: its certificate verified against caFile
    // (sslmode=verify-full, the default) or, when 初期設定 says
    // "しない", TLS when the server offers it without verification. A Unix
    // socket needs neither.
    bool verifyServer = true;
    QString caFile;  // the CA that signed the server's certificate; empty: libpq's ~/.postgresql/root.crt
    // The desk's own certificate where the server authenticates desks by
    // certificate; empty: libpq's ~/.postgresql/postgresql.crt and .key.
    QString certFile;
    QString keyFile;

    static ServerAddress fromConninfo(const QString& conninfo);
    // "host=... port=... dbname=... user=..." for messages and logs; never
    // holds a password.
    QString describe() const;
};

// Whether a connection string or URI carries a password (password=... or
// user:password@ in a URI): one on a command line is seen by every user of
// the machine.
bool conninfoHasPassword(const QString& conninfo);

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

// True for a host reached over TCP (a name or an address), false for the
// folder of a local socket (or no host: libpq's default socket).
bool isTcpHost(const QString& host);

// The Japanese first line above the server's text when the connection is
// lost or cannot be made, and when a commit's answer was lost and its
// outcome could not be read afterwards.
QString connectionLostLine();
QString cannotConnectLine();
QString outcomeUnknownLine();
// The Japanese text of a server error the desk can meet (a lock wait past
// the busy timeout, a full disk, a missing right, a missing table or
// column named), or empty for one without a text of its own.
QString japaneseTextOf(const QByteArray& sqlState, const QString& serverText);

struct Timeouts {
    int busyMs = 5000;        // lock_timeout: a desk waits this long for another desk's rows
    int statementMs = 60000;  // statement_timeout: no statement runs longer
    int connectSeconds = 10;  // connecting gives up after this
    // idle_in_transaction_session_timeout: a transaction left idle this
    // long (a frozen or vanished desk) is ended by the server and its write
    // lock given back; a few seconds more than the longest pause inside
    // any of the desk's writes, which are milliseconds.
    int idleInTransactionMs = 8000;
    // The desk's own deadline for every call: past it the statement is
    // cancelled, the connection dropped and the action fails as lost. 0:
    // none (kivo-library's long copies).
    int clientMs = 10000;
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
    // A write whose changed-row count nobody reads. Inside a transaction it
    // is held back and travels with the transaction's next statement that
    // must answer, or with its COMMIT (and the session's mark), in one
    // round trip; a held-back write that fails fails that statement or the
    // commit. Outside a transaction it runs at once.
    void executeLater(const QString& batch, const store::Params& params = {});
    // The queries `reads` makes sent together in one round trip (while
    // `reads` runs they answer nothing and writes are not run), inside a
    // transaction after the statements held back; a later query of the
    // same text and values gets its answer from them, once, within a second
    // and until anything is written or a transaction begins or ends.
    // Outside a transaction a failure here only leaves the callers to read
    // for themselves; inside one it fails as any read would.
    void readAhead(const std::function<void()>& reads);
    // A condition the open transaction's writes rely on (the query finds
    // rows, or none when `rows` is false). Inside a transaction it is held
    // back and travels with the writes: a condition that no longer holds
    // stops the transaction there and fails the statement that carried it
    // (the commit) with LibraryError::Changed, nothing written. Outside a
    // transaction the query runs at once. Returns whether the condition
    // holds as far as is known now (true while it travels).
    bool expect(const QString& sql, const store::Params& params, bool rows);

    // BEGIN ... (READ COMMITTED by default: the writes lock their rows with
    // SELECT ... FOR UPDATE; SERIALIZABLE for the writes that retry).
    enum class Isolation { ReadCommitted, RepeatableRead, Serializable };
    void begin(Isolation isolation = Isolation::ReadCommitted);
    // readsAfter: the queries it makes travel after COMMIT in the same
    // round trip and answer their callers as readAhead's do; their own
    // failure is not the commit's (the callers then read for themselves).
    void commit(const std::function<void()>& readsAfter = {});
    // Never throws: a transaction on a lost connection is already gone.
    void rollback() noexcept;
    bool inTransaction() const;

    bool hasTable(const QString& table);
    bool hasColumn(const QString& table, const QString& column);

    // The server's version number (150018 for 15.18); 0 before connecting.
    int serverVersion() const;

    pg_conn* handle() { return conn_; }

    // Whether commits carry the session's mark (WriteMark is there and
    // the desk may write it); known once connected.
    bool marksCommits() const { return marks_; }
    // Commits whose answer was lost and that were found done or not done.
    int resolvedCommits() const { return resolvedCommits_; }
    // The desk's own words for the last failure that a window's general
    // "try again" would misstate (a full disk, a missing right, a lost
    // connection, an outcome that could not be read), once; cleared when
    // a transaction begins.
    QString takeFaultMessage();

private:
    void ensureOpen();
    void connect();
    [[noreturn]] void failFromResult(void* result, const QString& statement);
    [[noreturn]] void failLost(const QString& statement, const QString& why = QString());
    store::Rows run(const QByteArray& sql, const QVector<QByteArray>& values, const QVector<bool>& nulls,
                    const QString& original, int* changed);
    // Sends (a simple query when values is null) and waits for every
    // result within the deadline. Returns the first failed result, else
    // the last; nullptr when the connection was lost or the deadline
    // passed (*why says which).
    void* exchange(const QByteArray& sql, const QVector<const char*>* values, QString* why);
    bool waitFor(short events, qint64 deadline);
    void cancelInBackground();
    void resolveLostCommit(qint64 mark, int oldPid, const QByteArray& oldStart, const QString& why);
    // The statements of a batch in one round trip (libpq's pipeline mode).
    // Rows changed are counted from statement countFrom on; lastRows gets
    // the last statement's rows.
    // A failure from statement quietFrom on is not reported: those
    // statements' answers are left out of *answered.
    bool runPipeline(const QVector<QByteArray>& sqls, const QVector<QVector<QByteArray>>& values,
                     const QVector<QVector<bool>>& nulls, int* changed, int countFrom = 0,
                     store::Rows* lastRows = nullptr, QVector<store::Rows>* everyRows = nullptr,
                     int quietFrom = -1, QVector<bool>* answered = nullptr);
    // The held-back statements followed by these, in one round trip.
    struct Held {
        QByteArray sql;
        QVector<QByteArray> values;
        QVector<bool> nulls;
    };
    // Statements as the pipeline sends them: texts, values and NULL marks
    // side by side.
    struct Columns {
        QVector<QByteArray> sqls;
        QVector<QVector<QByteArray>> values;
        QVector<QVector<bool>> nulls;
    };
    static Columns columnsOf(const QVector<Held>& statements);
    // The queries `reads` makes, collected and not run.
    QVector<Held> recordReads(const std::function<void()>& reads);
    // Sends queries collected so, after the statements held back, and keeps
    // their answers (readAhead's second half).
    void sendAhead(const QVector<Held>& ahead);
    // Keeps the answers of statements from..end of a pipeline for the
    // callers that read them next.
    void keepAnswers(const Columns& sent, int from, const QVector<store::Rows>& rows, const QVector<bool>& answered);
    void runWithHeld(const QVector<Held>& statements, int* changed, store::Rows* lastRows);

    ServerAddress address_;
    Timeouts timeouts_;
    pg_conn* conn_ = nullptr;
    bool everConnected_ = false;
    bool txOpen_ = false;  // from begin to commit or rollback, whatever became of the connection
    bool txWrote_ = false;  // the open transaction changed rows
    // BEGIN waits for the transaction's first statement: a write session
    // starts (BEGIN, the write lock, its first reads) in one round trip.
    bool txSent_ = false;   // the open transaction's BEGIN has gone to the server
    QVector<Held> held_;    // statements held back inside the open transaction
    bool heldWrites_ = false;  // held_ holds a statement that may change rows
    bool recording_ = false;   // inside readAhead: queries are collected, not run
    QVector<Held> ahead_;
    struct ReadAnswer {
        QByteArray key;
        store::Rows rows;
    };
    QVector<ReadAnswer> answers_;  // what readAhead read, for its callers
    qint64 answersAt_ = 0;
    void forgetAnswers() { answers_.clear(); }
    int reconnects_ = 0;
    bool marks_ = false;
    QByteArray session_;      // this desk's name in WriteMark
    qint64 lastMark_ = 0;     // the number of its last marked commit
    QByteArray backendStart_; // the server session's start, to know it again
    int resolvedCommits_ = 0;
    QString lastFault_;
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
    void commit(const std::function<void()>& readsAfter = {});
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
