// The data-access unit: SQLite connections, statements and batches with
// named parameters, rows read by the desk's NULL rules, transactions.
#pragma once

#include <memory>

#include "store/Row.h"

struct sqlite3;

namespace store {

// Text forms in which dates reach the database.
QString isoDate(const QDate& d);
QString isoDateTime(const QDateTime& dt);

// One SQLite database file. Rollback journal (never WAL, the file may lie
// on a network share) and a busy timeout, so that a desk waits briefly for
// another desk's write before failing. Any statement on a closed connection
// opens it first; SQLite creates a missing file.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setDatabase(const QString& file);  // closes the connection first
    QString database() const { return file_; }
    void open();
    void close();
    bool isOpen() const { return db_ != nullptr; }
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return busyTimeout_; }
    // Opens the file read-only from the next open on: every write fails as
    // on a file the desk may not change ("attempt to write a readonly
    // database"), whoever runs the program.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool readOnly() const { return readOnly_; }
    // Which missing file open() may create. A plain connection creates its
    // file; after forbidCreation() a missing file fails to open ("unable
    // to open database file"), except the one file named by
    // permitCreationOf, which is created once (the permission ends with
    // the first successful open). The shared library is never created by
    // a statement that merely reopens it on an empty mount point.
    void forbidCreation() { mayCreate_ = false; }
    void permitCreationOf(const QString& file) { creatable_ = file; }

    // Runs one SELECT and returns its rows. A text holding more than one
    // statement is refused with a DbError before anything runs: a batch
    // goes through execute.
    Rows query(const QString& sql, const Params& params = {});
    // The first column of the first row, or a null QVariant.
    QVariant scalar(const QString& sql, const Params& params = {});
    // Runs every statement of a batch (separated by ';', comments allowed),
    // each named parameter bound wherever it occurs. Returns the number of
    // rows changed by the batch.
    int execute(const QString& batch, const Params& params = {});

    // BEGIN IMMEDIATE: the desk holds the write lock from its first read.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Upgrade probes.
    bool hasTable(const QString& table);
    bool hasColumn(const QString& table, const QString& column);
    QString declaredType(const QString& table, const QString& column);  // "" when absent
    qint64 lastInsertId() const;

    sqlite3* handle() { return db_.get(); }

    // Seen by every failure of open, query and execute before it is thrown
    // (the handler may close the connection and put the desk's text in the
    // error), and run after every successful open (a check of the file, a
    // pragma); statements inside either hook do not call the hooks again.
    std::function<void(DbError&)> onFailure;
    std::function<void()> afterOpen;

private:
    void openFile();
    Rows queryUnchecked(const QString& sql, const Params& params);
    void failed(DbError& e);
    bool inHook_ = false;
    void ensureOpen();
    [[noreturn]] void fail(int rc, const QString& context = QString());

    struct Close {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Close> db_;
    QString file_;
    int busyTimeout_ = 5000;
    bool readOnly_ = false;
    bool mayCreate_ = true;
    QString creatable_;
};

// Rolls back unless committed. rollback() ends it early, so that other
// desks go on before the librarian reads a message; the destructor then
// has nothing left to do.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();

private:
    Connection& c_;
    bool done_ = false;
};

}  // namespace store
