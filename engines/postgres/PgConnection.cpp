#include "engines/postgres/PgConnection.h"

#include <atomic>

#include <libpq-fe.h>
#include <poll.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QtGlobal>

#include "store/Log.h"

namespace engines::postgres {

namespace {
std::atomic<quint64> roundTripsMade{0};
void countRoundTrip() { roundTripsMade.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

quint64 Connection::roundTrips() { return roundTripsMade.load(std::memory_order_relaxed); }

namespace {

// Type OIDs of the server's built-in types (pg_type.h is a server header).
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    NumericOid = 1700,
};

const QByteArray LostState("08006");  // connection_failure

QString S(const char* s) { return QString::fromUtf8(s); }

bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c & 0x80); }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9') || c == '$'; }

QByteArray textOf(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QByteArray("1") : QByteArray("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return QByteArray::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate: return store::isoDate(v.toDate()).toUtf8();
    case QMetaType::QDateTime: return store::isoDateTime(v.toDateTime()).toUtf8();
    case QMetaType::QByteArray: return QByteArray("\\x") + v.toByteArray().toHex();
    default: return v.toString().toUtf8();
    }
}

bool isNullValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return true;
    if (v.typeId() == QMetaType::QDate) return !v.toDate().isValid();
    if (v.typeId() == QMetaType::QDateTime) return !v.toDateTime().isValid();
    return false;
}

QVariant valueOf(const PGresult* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return QVariant();
    const char* raw = PQgetvalue(r, row, col);
    const int len = PQgetlength(r, row, col);
    switch (PQftype(r, col)) {
    case BoolOid: return QVariant(qlonglong(raw[0] == 't' ? 1 : 0));
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid: return QVariant(qlonglong(QByteArray::fromRawData(raw, len).toLongLong()));
    case Float4Oid:
    case Float8Oid:
    case NumericOid: return QVariant(QByteArray::fromRawData(raw, len).toDouble());
    case ByteaOid: {
        size_t n = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &n);
        QByteArray b(reinterpret_cast<const char*>(bytes), int(n));
        PQfreemem(bytes);
        return QVariant(b);
    }
    default: return QVariant(QString::fromUtf8(raw, len));
    }
}

}  // namespace

// ---------------------------------------------------------------- address

ServerAddress ServerAddress::fromConninfo(const QString& conninfo) {
    ServerAddress a;
    a.conninfo = conninfo;
    return a;
}

QString ServerAddress::describe() const {
    if (!conninfo.isEmpty()) {
        // Only the keywords that name the place, never a password.
        QStringList parts;
        char* err = nullptr;
        PQconninfoOption* opts = PQconninfoParse(conninfo.toUtf8().constData(), &err);
        if (err) PQfreemem(err);
        if (!opts) return QStringLiteral("(接続文字列を読めません)");
        for (PQconninfoOption* o = opts; o->keyword; ++o)
            if (o->val && QByteArray(o->dispchar) != "*" &&
                QByteArrayList{"host", "hostaddr", "port", "dbname", "user", "service"}.contains(o->keyword))
                parts << S(o->keyword) + QLatin1Char('=') + S(o->val);
        PQconninfoFree(opts);
        return parts.join(QLatin1Char(' '));
    }
    QStringList parts;
    if (!host.isEmpty()) parts << QStringLiteral("host=") + host;
    if (port > 0) parts << QStringLiteral("port=%1").arg(port);
    if (!database.isEmpty()) parts << QStringLiteral("dbname=") + database;
    if (!user.isEmpty()) parts << QStringLiteral("user=") + user;
    return parts.join(QLatin1Char(' '));
}

QString applyWorkFolderPassFile(ServerAddress& address, const QString& workFolder) {
    if (!qEnvironmentVariableIsEmpty("PGPASSFILE") || workFolder.isEmpty()) return QString();
    const QString file = QDir(workFolder).filePath(QStringLiteral("pgpass"));
    const QFileInfo info(file);
    if (!info.isFile()) return QString();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (info.permissions() & others) {
        store::log::write(QStringLiteral("server"),
                          QStringLiteral("%1 is not used: others may read it (chmod 600 makes it the password file)")
                              .arg(file));
        return QString();
    }
    address.passFile = file;
    return file;
}

// ---------------------------------------------------------------- errors

int packSqlState(const QByteArray& s) {
    if (s.size() != 5) return 0;
    int code = 0;
    for (int i = 0; i < 5; ++i) code |= ((s.at(i) - '0') & 0x3F) << (6 * i);
    return code;
}

QByteArray unpackSqlState(int code) {
    QByteArray s(5, '0');
    for (int i = 0; i < 5; ++i) s[i] = char(((code >> (6 * i)) & 0x3F) + '0');
    return s;
}

core::LibraryError::Kind kindOfSqlState(const QByteArray& s) {
    using K = core::LibraryError;
    if (s == "55P03" || s == "40001" || s == "40P01") return K::Busy;
    if (s.startsWith("23") || s.startsWith("22") || s == "53100" || s == "25006" || s == "42501") return K::Refused;
    return K::Other;
}

QString connectionLostLine() {
    return QStringLiteral("データベースサーバーとの接続が切れました。この操作は記録されていません。次の操作でつなぎ直します。");
}

QString cannotConnectLine() { return QStringLiteral("データベースサーバーに接続できません。"); }

// ---------------------------------------------------------------- statements

QVector<Statement> splitStatements(const QString& batch) {
    const QByteArray in = batch.toUtf8();
    const int n = in.size();
    QVector<Statement> out;
    Statement cur;
    QHash<QString, int> numbers;  // lower-case name -> index in cur.names
    bool meaningful = false;
    auto finish = [&] {
        if (meaningful) out << cur;
        cur = Statement();
        numbers.clear();
        meaningful = false;
    };
    int i = 0;
    while (i < n) {
        const char c = in.at(i);
        const char next = i + 1 < n ? in.at(i + 1) : '\0';
        if (c == '-' && next == '-') {  // comment to the end of the line
            while (i < n && in.at(i) != '\n') cur.sql += in.at(i++);
            continue;
        }
        if (c == '/' && next == '*') {  // block comment, nested as the server nests them
            int depth = 0;
            do {
                if (in.at(i) == '/' && i + 1 < n && in.at(i + 1) == '*') {
                    ++depth;
                    cur.sql += "/*";
                    i += 2;
                } else if (in.at(i) == '*' && i + 1 < n && in.at(i + 1) == '/') {
                    --depth;
                    cur.sql += "*/";
                    i += 2;
                } else {
                    cur.sql += in.at(i++);
                }
            } while (i < n && depth > 0);
            continue;
        }
        if (c == '\'' || c == '"') {  // a string or a quoted name; E'' strings take backslashes
            const bool escapes = c == '\'' && i > 0 && (in.at(i - 1) == 'E' || in.at(i - 1) == 'e') &&
                                 (i < 2 || !isIdentChar(in.at(i - 2)));
            meaningful = true;
            cur.sql += in.at(i++);
            while (i < n) {
                const char d = in.at(i);
                cur.sql += d;
                ++i;
                if (escapes && d == '\\' && i < n) {
                    cur.sql += in.at(i++);
                    continue;
                }
                if (d == c) {
                    if (i < n && in.at(i) == c) {  // doubled quote
                        cur.sql += in.at(i++);
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        if (c == '$' && (i == 0 || !isIdentChar(in.at(i - 1)))) {  // $tag$ ... $tag$
            int j = i + 1;
            while (j < n && isIdentChar(in.at(j)) && in.at(j) != '$') ++j;
            if (j < n && in.at(j) == '$' && (j == i + 1 || isIdentStart(in.at(i + 1)))) {
                const QByteArray tag = in.mid(i, j - i + 1);
                const int close = in.indexOf(tag, j + 1);
                const int end = close < 0 ? n : close + tag.size();
                cur.sql += in.mid(i, end - i);
                meaningful = true;
                i = end;
                continue;
            }
        }
        if (c == ':' && next == ':') {  // a cast
            cur.sql += "::";
            i += 2;
            continue;
        }
        if (c == ':' && isIdentStart(next)) {
            int j = i + 1;
            while (j < n && isIdentChar(in.at(j)) && in.at(j) != '$') ++j;
            const QString name = QString::fromUtf8(in.mid(i + 1, j - i - 1));
            int index = numbers.value(name.toLower(), -1);
            if (index < 0) {
                cur.names << name;
                index = cur.names.size() - 1;
                numbers.insert(name.toLower(), index);
            }
            cur.sql += '$' + QByteArray::number(index + 1);
            meaningful = true;
            i = j;
            continue;
        }
        if (c == ';') {
            finish();
            ++i;
            continue;
        }
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r')) meaningful = true;
        cur.sql += c;
        ++i;
    }
    finish();
    return out;
}

// ---------------------------------------------------------------- connection

Connection::Connection() = default;

Connection::Connection(ServerAddress address, Timeouts timeouts)
    : address_(std::move(address)), timeouts_(timeouts) {}

Connection::~Connection() { close(); }

void Connection::setAddress(ServerAddress address) {
    close();
    address_ = std::move(address);
}

void Connection::setTimeouts(const Timeouts& t) {
    timeouts_ = t;
    if (isOpen()) {
        execute(QStringLiteral("SELECT set_config('lock_timeout', :l, false), set_config('statement_timeout', :s, false)"),
                {{QStringLiteral("l"), QString::number(t.busyMs)}, {QStringLiteral("s"), QString::number(t.statementMs)}});
    }
}

void Connection::open() { ensureOpen(); }

void Connection::close() {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
}

bool Connection::isOpen() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

int Connection::serverVersion() const { return conn_ ? PQserverVersion(conn_) : 0; }

void Connection::connect() {
    QVector<QByteArray> keys, values;
    auto add = [&](const char* k, const QString& v) {
        if (v.isEmpty()) return;
        keys << QByteArray(k);
        values << v.toUtf8();
    };
    // The connection string first, so that the fields below never widen
    // it; the desk's own settings come last.
    const bool expand = !address_.conninfo.isEmpty();
    if (expand) {
        add("dbname", address_.conninfo);
    } else {
        add("host", address_.host);
        if (address_.port > 0) add("port", QString::number(address_.port));
        add("dbname", address_.database);
        add("user", address_.user);
    }
    add("passfile", address_.passFile);
    add("connect_timeout", QString::number(timeouts_.connectSeconds));
    add("client_encoding", QStringLiteral("UTF8"));
    add("application_name", QStringLiteral("kivodesk"));
    QVector<const char*> k, v;
    for (int i = 0; i < keys.size(); ++i) {
        k << keys.at(i).constData();
        v << values.at(i).constData();
    }
    k << nullptr;
    v << nullptr;
    close();
    conn_ = PQconnectdbParams(k.constData(), v.constData(), expand ? 1 : 0);
    // The server's notes and warnings go to the desk's log, not to a
    // terminal nobody reads.
    if (conn_)
        PQsetNoticeProcessor(
            conn_, [](void*, const char* text) { store::log::write(QStringLiteral("server"), QString::fromUtf8(text).trimmed()); },
            nullptr);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const QString msg = conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : QStringLiteral("out of memory");
        close();
        store::log::write(QStringLiteral("server"), QStringLiteral("connect %1: %2").arg(address_.describe(), msg));
        throw core::LibraryError(core::LibraryError::Other, cannotConnectLine() + QLatin1Char('\n') + msg,
                                 packSqlState(LostState));
    }
    // The desk's own session settings: the busy timeout, the statement
    // timeout and ISO dates whatever the server's defaults.
    const QByteArray set = "SET lock_timeout = " + QByteArray::number(timeouts_.busyMs) +
                           "; SET statement_timeout = " + QByteArray::number(timeouts_.statementMs) +
                           "; SET DateStyle = 'ISO, YMD'; SET standard_conforming_strings = on";
    countRoundTrip();
    PGresult* r = PQexec(conn_, set.constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString msg = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (!ok) {
        close();
        throw core::LibraryError(core::LibraryError::Other, cannotConnectLine() + QLatin1Char('\n') + msg);
    }
    if (everConnected_) {
        ++reconnects_;
        store::log::write(QStringLiteral("server"), QStringLiteral("reconnected to %1").arg(address_.describe()));
    }
    everConnected_ = true;
}

void Connection::ensureOpen() {
    if (!conn_) {
        // A transaction does not go on over a new connection: what it
        // wrote went with the old one.
        if (txOpen_) failLost(QString());
        connect();
        return;
    }
    // Between actions, read what the server may have sent: a server that
    // shut down says so and closes the socket, and the connection is made
    // again before anything is sent on it. Inside a transaction nothing is
    // made again: the transaction went with the connection.
    // The desk listens for nothing, so anything to read on an idle
    // connection is the server's goodbye (or a note that costs nothing
    // to drop with the connection).
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE && !txOpen_) {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) {
            PQconsumeInput(conn_);
            PQisBusy(conn_);
            close();
            connect();
            return;
        }
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
        if (txOpen_) failLost(QString());
        connect();
    }
}

void Connection::failLost(const QString& statement) {
    const QString msg = conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : QString();
    store::log::write(QStringLiteral("server"), QStringLiteral("connection lost (%1): %2").arg(address_.describe(), msg));
    // The next action connects again.
    close();
    throw core::LibraryError(core::LibraryError::Other, connectionLostLine() + QLatin1Char('\n') + msg,
                             packSqlState(LostState), statement);
}

void Connection::failFromResult(void* result, const QString& statement) {
    PGresult* r = static_cast<PGresult*>(result);
    const QByteArray state = r ? QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray();
    QString msg = r ? S(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    const QString detail = r ? S(PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL)) : QString();
    if (!detail.isEmpty()) msg += QLatin1Char('\n') + detail;
    if (msg.isEmpty()) msg = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    PQclear(r);
    if (PQstatus(conn_) != CONNECTION_OK || state.startsWith("08") || state == "57P01" || state == "57P02" ||
        state == "57P03")
        failLost(statement);
    throw core::LibraryError(kindOfSqlState(state), msg, packSqlState(state), statement);
}

store::Rows Connection::run(const QByteArray& sql, const QVector<QByteArray>& values, const QVector<bool>& nulls,
                            const QString& original, int* changed) {
    QVector<const char*> ptrs;
    for (int i = 0; i < values.size(); ++i) ptrs << (nulls.at(i) ? nullptr : values.at(i).constData());
    countRoundTrip();
    PGresult* r = PQexecParams(conn_, sql.constData(), int(ptrs.size()), nullptr, ptrs.constData(), nullptr, nullptr, 0);
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK) {
        if (changed) *changed += QByteArray(PQcmdTuples(r)).toInt();
        PQclear(r);
        return store::Rows();
    }
    if (st != PGRES_TUPLES_OK) failFromResult(r, original);
    const int cols = PQnfields(r);
    const int rowCount = PQntuples(r);
    QStringList columns;
    for (int c = 0; c < cols; ++c) columns << S(PQfname(r, c));
    auto names = QSharedPointer<const QStringList>::create(columns);
    QVector<store::Row> rows;
    rows.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i) {
        QVector<QVariant> vals;
        vals.reserve(cols);
        for (int c = 0; c < cols; ++c) vals << valueOf(r, i, c);
        rows.push_back(store::Row(names, std::move(vals)));
    }
    if (changed) *changed += QByteArray(PQcmdTuples(r)).toInt();
    PQclear(r);
    return store::Rows(columns, rows);
}

namespace {

struct Bound {
    QVector<QByteArray> values;
    QVector<bool> nulls;
};

Bound bind(const Statement& s, const store::Params& params, const QString& original) {
    QHash<QString, QVariant> lower;
    for (auto it = params.begin(); it != params.end(); ++it) {
        QString k = it.key();
        if (k.startsWith(QLatin1Char(':'))) k.remove(0, 1);
        lower.insert(k.toLower(), it.value());
    }
    Bound b;
    for (const QString& name : s.names) {
        auto it = lower.constFind(name.toLower());
        if (it == lower.constEnd())
            throw core::LibraryError(core::LibraryError::Other, QStringLiteral("Parameter '%1' has no value").arg(name), 0,
                                     original);
        const bool null = isNullValue(it.value());
        b.nulls << null;
        b.values << (null ? QByteArray() : textOf(it.value()));
    }
    return b;
}

}  // namespace

store::Rows Connection::query(const QString& sql, const store::Params& params) {
    const QVector<Statement> statements = splitStatements(sql);
    if (statements.size() != 1)
        throw core::LibraryError(core::LibraryError::Other,
                                 statements.isEmpty() ? QStringLiteral("A query needs a statement")
                                                      : QStringLiteral("A query runs one statement; this text holds more"),
                                 0, sql);
    const Bound b = bind(statements.first(), params, sql);
    ensureOpen();
    return run(statements.first().sql, b.values, b.nulls, sql, nullptr);
}

QVariant Connection::scalar(const QString& sql, const store::Params& params) {
    const store::Rows r = query(sql, params);
    if (r.isEmpty() || r.first().size() == 0) return QVariant();
    return r.first().value(0);
}

int Connection::execute(const QString& batch, const store::Params& params) {
    const QVector<Statement> statements = splitStatements(batch);
    QVector<Bound> bound;
    for (const Statement& s : statements) bound << bind(s, params, batch);
    ensureOpen();
    int changed = 0;
    if (statements.size() > 1) {
        QVector<QByteArray> sqls;
        QVector<QVector<QByteArray>> values;
        QVector<QVector<bool>> nulls;
        for (int i = 0; i < statements.size(); ++i) {
            sqls << statements.at(i).sql;
            values << bound.at(i).values;
            nulls << bound.at(i).nulls;
        }
        if (runPipeline(sqls, values, nulls, &changed)) return changed;
    }
    for (int i = 0; i < statements.size(); ++i)
        run(statements.at(i).sql, bound.at(i).values, bound.at(i).nulls, QString::fromUtf8(statements.at(i).sql), &changed);
    return changed;
}

// The statements of a batch sent together in libpq's pipeline mode and
// their answers read after one sync: one round trip for the batch. Outside
// a transaction the batch is one implicit transaction (all or nothing).
// The first failure is reported after every answer has been read, so the
// connection leaves the pipeline mode in step. False when the connection
// cannot enter the pipeline mode (the statements then go one by one).
bool Connection::runPipeline(const QVector<QByteArray>& sqls, const QVector<QVector<QByteArray>>& values,
                             const QVector<QVector<bool>>& nulls, int* changed) {
    if (PQenterPipelineMode(conn_) != 1) return false;
    countRoundTrip();
    int sent = 0;
    for (int i = 0; i < sqls.size(); ++i) {
        QVector<const char*> ptrs;
        for (int v = 0; v < values.at(i).size(); ++v) ptrs << (nulls.at(i).at(v) ? nullptr : values.at(i).at(v).constData());
        if (PQsendQueryParams(conn_, sqls.at(i).constData(), int(ptrs.size()), nullptr, ptrs.constData(), nullptr,
                              nullptr, 0) != 1)
            break;
        ++sent;
    }
    const bool synced = PQpipelineSync(conn_) == 1;
    PGresult* failure = nullptr;
    QString failed;
    for (int i = 0; i < sent && synced; ++i) {
        // Each statement's answer, then the NULL that ends it.
        while (PGresult* r = PQgetResult(conn_)) {
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
                if (changed) *changed += QByteArray(PQcmdTuples(r)).toInt();
                PQclear(r);
            } else if (st == PGRES_PIPELINE_ABORTED || failure) {
                PQclear(r);
            } else {
                failure = r;
                failed = QString::fromUtf8(sqls.at(i));
            }
        }
    }
    // The sync's own answer.
    while (synced) {
        PGresult* r = PQgetResult(conn_);
        if (!r) break;
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) break;
    }
    PQexitPipelineMode(conn_);
    if (failure) failFromResult(failure, failed);
    if (!synced || sent < sqls.size()) {
        if (PQstatus(conn_) != CONNECTION_OK) failLost(QString::fromUtf8(sqls.at(sent < sqls.size() ? sent : 0)));
        throw core::LibraryError(core::LibraryError::Other, QString::fromUtf8(PQerrorMessage(conn_)).trimmed(), 0,
                                 QString::fromUtf8(sqls.at(sent < sqls.size() ? sent : 0)));
    }
    return true;
}

void Connection::begin(Isolation isolation) {
    if (txOpen_) throw core::LibraryError(core::LibraryError::Other, QStringLiteral("A transaction is already open"));
    switch (isolation) {
    case Isolation::ReadCommitted: execute(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED")); break;
    case Isolation::RepeatableRead: execute(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")); break;
    case Isolation::Serializable: execute(QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE")); break;
    }
    txOpen_ = true;
}

void Connection::commit() {
    txOpen_ = false;
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) failLost(QStringLiteral("COMMIT"));
    // A transaction that failed part-way ends in a rollback whatever COMMIT
    // says; the caller must hear that nothing was written.
    const bool failed = PQtransactionStatus(conn_) == PQTRANS_INERROR;
    countRoundTrip();
    PGresult* r = PQexec(conn_, "COMMIT");
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK) failFromResult(r, QStringLiteral("COMMIT"));
    PQclear(r);
    if (failed)
        throw core::LibraryError(core::LibraryError::Other,
                                 QStringLiteral("The transaction had failed and was rolled back"), 0,
                                 QStringLiteral("COMMIT"));
}

void Connection::rollback() noexcept {
    txOpen_ = false;
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return;
    const PGTransactionStatusType ts = PQtransactionStatus(conn_);
    if (ts != PQTRANS_INTRANS && ts != PQTRANS_INERROR) return;
    countRoundTrip();
    PGresult* r = PQexec(conn_, "ROLLBACK");
    PQclear(r);
}

bool Connection::inTransaction() const { return txOpen_; }

bool Connection::hasTable(const QString& table) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables"
                                 " WHERE table_schema = current_schema() AND table_name = lower(:t)"),
                  {{QStringLiteral("t"), table}})
               .toLongLong() > 0;
}

bool Connection::hasColumn(const QString& table, const QString& column) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = current_schema()"
                                 " AND table_name = lower(:t) AND column_name = lower(:c)"),
                  {{QStringLiteral("t"), table}, {QStringLiteral("c"), column}})
               .toLongLong() > 0;
}

// ---------------------------------------------------------------- transactions

Transaction::Transaction(Connection& c, Connection::Isolation isolation) : c_(c) { c_.begin(isolation); }

Transaction::~Transaction() {
    if (!done_) c_.rollback();
}

void Transaction::commit() {
    done_ = true;
    c_.commit();
}

void Transaction::rollback() {
    done_ = true;
    c_.rollback();
}

void inTransaction(Connection& c, Connection::Isolation isolation, const std::function<void()>& body, int attempts) {
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction t(c, isolation);
            body();
            t.commit();
            return;
        } catch (const core::LibraryError& e) {
            const QByteArray state = unpackSqlState(e.code());
            const bool retry = e.code() != 0 && (state == "40001" || state == "40P01");
            if (!retry || attempt >= attempts) throw;
            // Give way briefly, a little longer each time, never in step
            // with the desk that won.
            QThread::msleep(10 * attempt + QRandomGenerator::global()->bounded(40));
        }
    }
}

}  // namespace engines::postgres
