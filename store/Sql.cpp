/*
 * Runs SQL text against one SQLite file and hands back rows or a count of changes. A call opens
 * the file if needed, and runBatch then compiles, binds and steps the text statement by statement;
 * query gathers the values into Row objects, whose conversions settle what NULL, blank or oddly
 * typed values mean. A connection's errors travel as DbError, which logs itself when built and
 * goes through Connection::failed, where the owner's hook can see it before the caller does.
 * Transaction ties a BEGIN to a scope and undoes the work unless commit succeeded.
 */
#include "store/Sql.h"

#include "store/Log.h"

#include <sqlite3.h>

#include <QFileInfo>

#include "store/Files.h"

#include <cmath>

namespace store {

DbError::DbError(const QString& message, int code, const QString& statement, int extended)
    : std::runtime_error(message.toStdString()),
      message_(message),
      what_(message.toStdString()),
      sqliteMessage_(message),
      code_(code),
      statement_(statement),
      extended_(extended) {
    // Every database error reaches the log with its statement (the text
    // only: values are bound, so no code or password is written) and
    // SQLite's extended code.
    const int ext = extended ? extended : code;
    log::write(QStringLiteral("DB"), statement.isEmpty() ? QStringLiteral("%1 (%2)").arg(message).arg(ext)
                                                         : QStringLiteral("%1 (%2): %3").arg(message).arg(ext).arg(statement));
}

// Compares primary codes, which works because openFile turns extended result codes off; the finer
// code is kept apart in extended_.
bool DbError::isBusy() const { return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED; }

// ---------------------------------------------------------------- Row

Row::Row(QSharedPointer<const QStringList> names, QVector<QVariant> values)
    : names_(std::move(names)), values_(std::move(values)) {}

// The first match wins, so when a join returns two columns of one name, the later one can be read
// by index only.
int Row::indexOf(const QString& field) const {
    if (!names_) return -1;
    for (int i = 0; i < names_->size(); ++i)
        if (names_->at(i).compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QStringList Row::names() const { return names_ ? *names_ : QStringList(); }

// A NULL shows as an empty value, for example "ID=50 P4=".
QString Row::describe() const {
    QStringList parts;
    const QStringList fields = names();
    for (int i = 0; i < fields.size(); ++i) parts << fields.at(i) + QLatin1Char('=') + text(i);
    return parts.join(QLatin1Char(' '));
}

// An unknown field throws, while a NULL in a known field comes back as a null QVariant for the
// conversions below to settle.
QVariant Row::value(const QString& field) const {
    int i = indexOf(field);
    if (i < 0) throw DbError(QStringLiteral("Field '%1' not found").arg(field));
    return values_.at(i);
}

QVariant Row::value(int index) const {
    if (index < 0 || index >= values_.size())
        throw DbError(QStringLiteral("Field index %1 out of range").arg(index));
    return values_.at(index);
}

bool Row::isNull(const QString& field) const { return value(field).isNull(); }

QString Row::text(const QString& f) const { return asText(value(f)); }
QString Row::text(int i) const { return asText(value(i)); }
qint64 Row::integer(const QString& f) const { return asInteger(value(f)); }
qint64 Row::integer(int i) const { return asInteger(value(i)); }
double Row::real(const QString& f) const { return asReal(value(f)); }
bool Row::boolean(const QString& f) const { return asBoolean(value(f)); }
QDate Row::date(const QString& f) const { return asDate(value(f)); }
QDateTime Row::dateTime(const QString& f) const { return asDateTime(value(f)); }

QString Row::asText(const QVariant& v) {
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    // Fifteen digits hide binary rounding: 0.1 + 0.2 reads as 0.3, and 2.0 reads as 2.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

// NULL and blank text count as 0, " 12 " gives 12, "3.7" gives 3 because the fraction is cut off,
// and "abc" throws.
qint64 Row::asInteger(const QVariant& v) {
    if (v.isNull()) return 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: return v.toLongLong();
    case QMetaType::Double: return static_cast<qint64>(v.toDouble());
    default: break;
    }
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) return 0;
    bool ok = false;
    // Whole numbers are tried before doubles because a double rounds above 2^53: 9007199254740993
    // would come back as 9007199254740992.
    qint64 n = s.toLongLong(&ok);
    if (ok) return n;
    double d = s.toDouble(&ok);
    if (ok) return static_cast<qint64>(d);
    throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(s));
}

double Row::asReal(const QVariant& v) {
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) return v.toDouble();
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) return 0;
    bool ok = false;
    double d = s.toDouble(&ok);
    if (!ok) throw DbError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return d;
}

// Text that is no number counts as true unless it is "false" in any letter case; "0.0" is parsed
// and gives false.
bool Row::asBoolean(const QVariant& v) {
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double) return v.toDouble() != 0;
    const QString s = v.toString().trimmed().toLower();
    if (s.isEmpty() || s == QLatin1String("false") || s == QLatin1String("0")) return false;
    bool ok = false;
    double d = s.toDouble(&ok);
    return ok ? d != 0 : true;
}

// Unreadable text gives an invalid QDateTime instead of an error, unlike the numeric conversions,
// so callers have to test isValid() where it matters.
QDateTime Row::asDateTime(const QVariant& v) {
    if (v.isNull()) return QDateTime();
    QString s = asText(v).trimmed();
    if (s.isEmpty()) return QDateTime();
    // The desk stores plain dates: read them without the time-zone lookup
    // that a date-time parse costs (it dominated the daily lists).
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) return QDateTime(d, QTime(0, 0));
    }
    // After this "2024-03-05T14:30" becomes "2024-03-05 14:30" and matches the third format below.
    s.replace(QLatin1Char('T'), QLatin1Char(' '));
    // A format has to match the whole text, so one without seconds cannot cut short a value that
    // has them. Ten-character dates with slashes also end up here, as the quick path above accepts
    // dashes only.
    for (const char* fmt : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                            "yyyy-MM-dd", "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd"}) {
        QDateTime dt = QDateTime::fromString(s, QLatin1String(fmt));
        if (dt.isValid()) return dt;
    }
    return QDateTime();
}

QDate Row::asDate(const QVariant& v) { return asDateTime(v).date(); }

// ---------------------------------------------------------------- Rows

bool Rows::hasColumn(const QString& name) const {
    for (const QString& c : columns_)
        if (c.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString isoDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
// Milliseconds are dropped: 14:30:05.900 is stored as 14:30:05. The year-first form makes text
// order equal to time order, so SQL can compare these values directly.
QString isoDateTime(const QDateTime& dt) { return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// ---------------------------------------------------------------- statements

namespace {

// A prepared statement that finalizes itself.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    // Finalizing a null pointer does nothing, so a text that failed to compile or held only a
    // comment needs no special case.
    ~Stmt() { sqlite3_finalize(s); }
};

// The variant's type decides the storage class SQLite sees; i counts from 1, as SQLite numbers its
// parameters.
void bindValue(sqlite3_stmt* s, int i, const QVariant& v) {
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(s, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int(s, i, v.toBool() ? 1 : 0); return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: sqlite3_bind_int64(s, i, v.toLongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(s, i, v.toDouble()); return;
    case QMetaType::QDate: {
        // A variant holding an invalid date is not itself null in Qt 6, so it passes the test at
        // the top and has to be turned into NULL here.
        if (!v.toDate().isValid()) {
            sqlite3_bind_null(s, i);
            return;
        }
        QByteArray b = isoDate(v.toDate()).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; b is gone when this block
        // ends, long before the statement is stepped.
        sqlite3_bind_text(s, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: {
        if (!v.toDateTime().isValid()) {
            sqlite3_bind_null(s, i);
            return;
        }
        QByteArray b = isoDateTime(v.toDateTime()).toUtf8();
        sqlite3_bind_text(s, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        QByteArray b = v.toByteArray();
        sqlite3_bind_blob(s, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    default: {
        QByteArray b = v.toString().toUtf8();
        sqlite3_bind_text(s, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    }
}

// The type is asked for each value, since one SQLite column can hold several storage classes. Text
// and blobs are copied because SQLite's pointers last only until the next step or finalize.
QVariant columnValue(sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(s, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(s, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                          sqlite3_column_bytes(s, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(s, i)),
                                   sqlite3_column_bytes(s, i)));
    default: return QVariant();
    }
}

}  // namespace

// ---------------------------------------------------------------- Connection

Connection::Connection() = default;
Connection::~Connection() { close(); }

// Nothing is opened here; the next statement, or open() itself, connects to the new file.
void Connection::setDatabase(const QString& file) {
    close();
    file_ = file;
}

void Connection::open() {
    if (db_) return;
    try {
        openFile();
    } catch (DbError& e) {
        failed(e);
        throw;
    }
    // The handle is already set at this point, so statements inside the hook run on it without
    // coming back into open(). While inHook_ is true, failed() also stays silent for them.
    if (afterOpen && !inHook_) {
        inHook_ = true;
        try {
            afterOpen();
        } catch (...) {
            // The flag has to fall on this path too, or both hooks would stay switched off for the
            // rest of the connection's life.
            inHook_ = false;
            throw;
        }
        inHook_ = false;
    }
}

void Connection::failed(DbError& e) {
    // One error can pass here twice: a query that opens the file gets it first from open() and
    // then in its own handler. The reported mark travels with the rethrown object and keeps the
    // hook from running again.
    if (e.reported || inHook_ || !onFailure) return;
    e.reported = true;
    inHook_ = true;
    try {
        // An exception from the handler is dropped so that the caller still receives the database
        // error that started it.
        onFailure(e);
    } catch (...) {
    }
    inHook_ = false;
}

void Connection::openFile() {
    if (file_.isEmpty()) throw DbError(QStringLiteral("No database file is set"));
    sqlite3* db = nullptr;
    // This has to be asked before SQLite touches the path, because opening can create the file;
    // the answer decides at the end whether access is restricted.
    const bool existed = QFileInfo::exists(file_);
    // A read-only connection never creates. Otherwise the general permission or an exact match
    // with the one permitted path is needed, and the empty default of creatable_ counts as no
    // permission.
    const bool create = !readOnly_ && (mayCreate_ || (!creatable_.isEmpty() && creatable_ == file_));
    int rc = sqlite3_open_v2(file_.toUtf8().constData(), &db,
                             readOnly_ ? SQLITE_OPEN_READONLY
                                       : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0),
                             nullptr);
    if (rc != SQLITE_OK) {
        QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        const int extended = db ? sqlite3_extended_errcode(db) : rc;
        // SQLite usually returns a handle even when opening fails, and it must be closed; message
        // and extended code are copied out first because they live in it.
        sqlite3_close(db);
        throw DbError(msg, rc, file_, extended);
    }
    db_.reset(db);
    // Set before the first access below, so that a lock held by another desk is waited for at
    // connect time too.
    sqlite3_busy_timeout(db, busyTimeout_);
    sqlite3_extended_result_codes(db, 0);
    // Touch the file so that a folder that cannot hold it, or a file that
    // is no database, fails at connect time and not at the first query.
    // The file may lie on a network share, where a write-ahead log is not
    // safe: a file another tool left in WAL mode goes back to the rollback
    // journal when this desk is the only one holding it.
    try {
        execute(QStringLiteral("PRAGMA schema_version"));
        const QString mode = Row::asText(scalar(QStringLiteral("PRAGMA journal_mode"))).toLower();
        if (mode == QLatin1String("wal")) {
            try {
                execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
            } catch (const DbError&) {
            }
        }
    } catch (const DbError& e) {
        // Dropping the handle makes isOpen() false again, so the next statement makes a fresh
        // attempt instead of using a half-checked connection.
        db_.reset();
        // Named by the file; the desk's text and the hook's verdict stay.
        DbError again(e.sqliteMessage(), e.code(), file_, e.extendedCode());
        again.setMessage(e.message());
        // The new object would otherwise count as unreported, and open() would show the same
        // failure to the hook a second time.
        again.reported = e.reported;
        throw again;
    }
    if (create && !mayCreate_) creatable_.clear();
    // A file made just now is readable by its owner and group only.
    if (!existed && QFileInfo::exists(file_)) files::restrict(file_);
}

// The v2 form accepts a handle with unfinished statements and frees it after the last is
// finalized, where sqlite3_close would refuse.
void Connection::Close::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

// Closing twice is harmless; a transaction still open is rolled back by SQLite.
void Connection::close() { db_.reset(); }

// The value is kept for later opens and also applied at once to a connection already open.
void Connection::setBusyTimeout(int ms) {
    busyTimeout_ = ms;
    if (db_) sqlite3_busy_timeout(db_.get(), ms);
}

void Connection::ensureOpen() {
    if (!db_) open();
}

void Connection::fail(int rc, const QString& context) {
    throw DbError(QString::fromUtf8(sqlite3_errmsg(db_.get())), rc, context);
}

namespace {

// Runs one batch; calls onRow for every row of every statement that
// returns rows. Named parameters are matched without case.
// Refuses a text that holds a statement after the one that ends at tail:
// a query runs exactly one statement.
void refuseFurtherStatements(sqlite3* db, const char* tail, const char* end) {
    // The rest is compiled but not run. Blanks, comments and stray semicolons compile to no
    // statement and pass, so "SELECT 1; -- note" is accepted, while "SELECT 1; DELETE FROM T"
    // throws, as does a rest that does not compile.
    while (tail < end) {
        Stmt st;
        const char* next = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &st.s, &next);
        if (rc != SQLITE_OK || st.s)
            throw DbError(QStringLiteral("A query runs one statement; this text holds more"), SQLITE_MISUSE,
                          QString::fromUtf8(tail, int(end - tail)).trimmed());
        if (!next || next <= tail) return;
        tail = next;
    }
}

// Statements are compiled one at a time, each after the previous one ran, so a batch can create a
// table and then fill it. A failure midway does not undo the earlier statements unless the caller
// holds a transaction.
template <class OnColumns, class OnRow>
int runBatch(sqlite3* db, const QString& batch, const Params& params, OnColumns onColumns, OnRow onRow,
             bool singleStatement) {
    QMap<QString, QVariant> lower;
    for (auto it = params.begin(); it != params.end(); ++it) {
        QString k = it.key();
        if (k.startsWith(QLatin1Char(':'))) k.remove(0, 1);
        // Keys are stored without the colon and in lower case, so ":P4", "P4" and "p4" name the
        // same parameter.
        lower.insert(k.toLower(), it.value());
    }
    const QByteArray utf8 = batch.toUtf8();
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    int changes = 0;
    bool gotResult = false;
    while (tail < end) {
        Stmt st;
        const char* next = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &st.s, &next);
        if (rc != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), rc,
                          QString::fromUtf8(tail, int(next && next > tail ? next - tail : end - tail)).trimmed(),
                          sqlite3_extended_errcode(db));
        tail = next;
        if (!st.s) continue;  // whitespace or a comment
        if (singleStatement) refuseFurtherStatements(db, tail, end);
        const int n = sqlite3_bind_parameter_count(st.s);
        // A name repeated within one statement has a single index and is bound once. Values a
        // statement does not use are ignored, which lets a whole batch share one set; a name
        // without a value throws before that statement runs.
        for (int i = 1; i <= n; ++i) {
            const char* raw = sqlite3_bind_parameter_name(st.s, i);
            if (!raw) throw DbError(QStringLiteral("Unnamed parameter in statement"), SQLITE_ERROR, QString::fromUtf8(sqlite3_sql(st.s)));
            // The first character is the marker, so :name and @name find the same value.
            QString name = QString::fromUtf8(raw + 1).toLower();
            auto it = lower.constFind(name);
            if (it == lower.constEnd())
                throw DbError(QStringLiteral("Parameter '%1' has no value").arg(QString::fromUtf8(raw + 1)), SQLITE_ERROR,
                              QString::fromUtf8(sqlite3_sql(st.s)));
            bindValue(st.s, i, it.value());
        }
        const int cols = sqlite3_column_count(st.s);
        const bool wantRows = cols > 0 && !gotResult;
        // Called before the first step, so that a result without rows still has its column names.
        if (wantRows) onColumns(st.s, cols);
        for (;;) {
            rc = sqlite3_step(st.s);
            if (rc == SQLITE_ROW) {
                if (wantRows) onRow(st.s, cols);
                continue;
            }
            if (rc == SQLITE_DONE) break;
            // The message and the statement text are copied into the error before st is finalized
            // by the unwinding.
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), rc, QString::fromUtf8(sqlite3_sql(st.s)),
                          sqlite3_extended_errcode(db));
        }
        if (wantRows && singleStatement) gotResult = true;
        // After a SELECT, sqlite3_changes still holds an earlier write's count, so statements with
        // result columns are left out. An INSERT OR IGNORE that adds a row followed by an UPDATE
        // of that row gives 1 + 1 = 2; if the row was there already, it gives 0 + 1 = 1.
        if (cols == 0) changes += sqlite3_changes(db);
    }
    return changes;
}

}  // namespace

Rows Connection::query(const QString& sql, const Params& params) {
    try {
        return queryUnchecked(sql, params);
    } catch (DbError& e) {
        failed(e);
        throw;
    }
}

Rows Connection::queryUnchecked(const QString& sql, const Params& params) {
    ensureOpen();
    QStringList columns;
    QSharedPointer<QStringList> names;
    QVector<Row> rows;
    runBatch(
        db_.get(), sql, params,
        [&](sqlite3_stmt* s, int cols) {
            columns.clear();
            for (int i = 0; i < cols; ++i) columns << QString::fromUtf8(sqlite3_column_name(s, i));
            // All rows of the result share this one list of names instead of each carrying a copy.
            names = QSharedPointer<QStringList>::create(columns);
        },
        [&](sqlite3_stmt* s, int cols) {
            QVector<QVariant> values;
            values.reserve(cols);
            for (int i = 0; i < cols; ++i) values << columnValue(s, i);
            rows.push_back(Row(names, std::move(values)));
        },
        true);
    // A text without result columns, even an empty one, ends here with no columns and no rows.
    return Rows(columns, rows);
}

// No row and a NULL in the first column look the same to the caller.
QVariant Connection::scalar(const QString& sql, const Params& params) {
    Rows r = query(sql, params);
    if (r.isEmpty() || r.first().size() == 0) return QVariant();
    return r.first().value(0);
}

int Connection::execute(const QString& batch, const Params& params) {
    try {
        // Opening lies inside the try block, so its errors take the same way out as those of the
        // batch.
        ensureOpen();
        return runBatch(
            db_.get(), batch, params, [](sqlite3_stmt*, int) {}, [](sqlite3_stmt*, int) {}, false);
    } catch (DbError& e) {
        failed(e);
        throw;
    }
}

// SQLite does not nest transactions: a second begin before commit or rollback fails.
void Connection::begin() { execute(QStringLiteral("BEGIN IMMEDIATE")); }
void Connection::commit() { execute(QStringLiteral("COMMIT")); }
void Connection::rollback() {
    // SQLite may have rolled back by itself, for example on a full disk, and a ROLLBACK would then
    // be an error. After a failure hook closed the connection, the test also avoids reopening the
    // file just to undo nothing.
    if (inTransaction()) execute(QStringLiteral("ROLLBACK"));
}
// SQLite leaves autocommit mode between BEGIN and the end of the transaction; a closed connection
// is in none.
bool Connection::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_.get()); }

// Views do not count, and the name is compared without ASCII case, as SQLite treats table names.
bool Connection::hasTable(const QString& table) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=:t COLLATE NOCASE"),
                  {{QStringLiteral("t"), table}})
               .toLongLong() > 0;
}

bool Connection::hasColumn(const QString& table, const QString& column) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(:t) WHERE name=:c COLLATE NOCASE"),
                  {{QStringLiteral("t"), table}, {QStringLiteral("c"), column}})
               .toLongLong() > 0;
}

// A column declared without a type also gives an empty text, so hasColumn is the test for
// existence.
QString Connection::declaredType(const QString& table, const QString& column) {
    return Row::asText(scalar(QStringLiteral("SELECT type FROM pragma_table_info(:t) WHERE name=:c COLLATE NOCASE"),
                              {{QStringLiteral("t"), table}, {QStringLiteral("c"), column}}));
}

// The number belongs to the current connection, so it has to be read before a close; on a closed
// one the result is 0 and nothing is opened.
qint64 Connection::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_.get()) : 0; }

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& c) : c_(c) { c_.begin(); }
Transaction::~Transaction() {
    if (done_) return;
    try {
        // The destructor may run while another exception is unwinding, and letting a second one
        // escape would end the program.
        c_.rollback();
    } catch (...) {
    }
}
void Transaction::commit() {
    c_.commit();
    // Set only after COMMIT succeeded: if it throws, for instance because the file is busy, the
    // destructor still rolls back.
    done_ = true;
}
void Transaction::rollback() {
    // Set first, so that a ROLLBACK that throws is not tried again by the destructor.
    done_ = true;
    c_.rollback();
}

}  // namespace store
