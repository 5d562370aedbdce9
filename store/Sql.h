// The data-access unit: SQLite connections, statements and batches with
// named parameters, rows read by the desk's NULL rules, transactions.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;

namespace store {

// A database failure carrying SQLite's own message.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int code = 0, const QString& statement = QString(), int extended = 0);
    QString message() const { return message_; }  // SQLite's own text, or the desk's text put in its place
    QString sqliteMessage() const { return sqliteMessage_; }  // SQLite's own text, always
    int code() const { return code_; }
    int extendedCode() const { return extended_ ? extended_ : code_; }  // SQLite's extended result code
    // The desk's own text for a failure it recognises (a share gone, a full
    // disk, a damaged file), put in place of SQLite's by the connection's
    // failure hook; sqliteMessage() keeps SQLite's.
    void setMessage(const QString& text) { message_ = text; }
    // Set once the connection's failure hook has seen this error.
    bool reported = false;
    QString statement() const { return statement_; }  // the failing statement, when known
    // Another connection held the lock for longer than the busy timeout.
    bool isBusy() const;

private:
    QString message_;
    QString sqliteMessage_;
    int code_;
    QString statement_;
    int extended_;
};

// Named parameter values, keyed without the leading ':'. Names match
// case-insensitively, so ":name_ID" and ":Name_ID" take the same value.
// A QString binds as text, an int/qint64 as integer, a double as real,
// a bool as 1/0, a QDate as YYYY-MM-DD, a QDateTime as YYYY-MM-DD HH:MM:SS,
// a null QVariant, an invalid date and an invalid date-time as NULL.
using Params = QMap<QString, QVariant>;

// One result row. Fields are found by name (case-insensitive, first match)
// or by position. NULL reads as "" (text), 0 (integer, real), false (boolean)
// and an invalid date.
class Row {
public:
    Row() = default;
    Row(QSharedPointer<const QStringList> names, QVector<QVariant> values);

    int indexOf(const QString& field) const;  // -1 when absent
    bool has(const QString& field) const { return indexOf(field) >= 0; }
    int size() const { return values_.size(); }
    QStringList names() const;

    QVariant value(const QString& field) const;  // throws DbError when absent
    QVariant value(int index) const;
    bool isNull(const QString& field) const;

    QString text(const QString& field) const;
    QString text(int index) const;
    qint64 integer(const QString& field) const;
    qint64 integer(int index) const;
    double real(const QString& field) const;
    bool boolean(const QString& field) const;
    QDate date(const QString& field) const;
    QDateTime dateTime(const QString& field) const;

    // Conversions shared with grids and reports.
    static QString asText(const QVariant& v);
    static qint64 asInteger(const QVariant& v);
    static double asReal(const QVariant& v);
    static bool asBoolean(const QVariant& v);
    static QDate asDate(const QVariant& v);
    static QDateTime asDateTime(const QVariant& v);

private:
    QSharedPointer<const QStringList> names_;
    QVector<QVariant> values_;
};

// The rows of one SELECT, in order.
class Rows {
public:
    Rows() = default;
    Rows(QStringList columns, QVector<Row> rows) : columns_(std::move(columns)), rows_(std::move(rows)) {}

    const QStringList& columns() const { return columns_; }
    bool hasColumn(const QString& name) const;
    int size() const { return rows_.size(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    const Row& at(int i) const { return rows_.at(i); }
    const Row& first() const { return rows_.first(); }
    const Row& last() const { return rows_.last(); }
    QVector<Row>::const_iterator begin() const { return rows_.begin(); }
    QVector<Row>::const_iterator end() const { return rows_.end(); }

private:
    QStringList columns_;
    QVector<Row> rows_;
};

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
