#include "engines/postgres/PgConnection.h"

#include <atomic>

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include <QDateTime>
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
// KIVO_PG_TRACE set: each round trip's statement texts (never their
// values, which hold pupils' names) on standard error, for an engineer
// counting what an action sends.
const bool traceTrips = !qEnvironmentVariableIsEmpty("KIVO_PG_TRACE");
void countRoundTrip(const QVector<QByteArray>& sqls) {
    const quint64 n = roundTripsMade.fetch_add(1, std::memory_order_relaxed) + 1;
    if (!traceTrips) return;
    std::fprintf(stderr, "[pg %llu]", static_cast<unsigned long long>(n));
    for (const QByteArray& s : sqls) std::fprintf(stderr, " | %s", s.simplified().left(90).constData());
    std::fprintf(stderr, "\n");
}
}  // namespace

quint64 Connection::roundTrips() { return roundTripsMade.load(std::memory_order_relaxed); }

namespace {
// A held-back condition: a division by zero where the condition does not
// hold stops the transaction at that statement (the CASE is evaluated
// when the statement runs, its EXISTS being no constant).
const QByteArray ExpectRows = "SELECT 1 / (CASE WHEN EXISTS (";
const QByteArray ExpectNone = "SELECT 1 / (CASE WHEN NOT EXISTS (";
const QByteArray ExpectEnd = ") THEN 1 ELSE 0 END)";
bool isExpectation(const QString& statement) {
    return statement.startsWith(QLatin1String(ExpectRows)) || statement.startsWith(QLatin1String(ExpectNone));
}
}  // namespace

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

// A null pointer gives an empty string, so failFromResult can pass error fields that the server
// did not send.
QString S(const char* s) { return QString::fromUtf8(s); }

// Bytes with the high bit set belong to UTF-8 sequences, so names in Japanese count as
// identifiers.
bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c & 0x80); }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9') || c == '$'; }

QByteArray textOf(const QVariant& v) {
    switch (v.typeId()) {
    // The server reads "1" and "0" as input for integer and boolean columns alike.
    case QMetaType::Bool: return v.toBool() ? QByteArray("1") : QByteArray("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return QByteArray::number(v.toLongLong());
    case QMetaType::Double:
    // Seventeen significant digits bring a double back unchanged.
    case QMetaType::Float: return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate: return store::isoDate(v.toDate()).toUtf8();
    case QMetaType::QDateTime: return store::isoDateTime(v.toDateTime()).toUtf8();
    // The hex form of bytea: the bytes 01 AB become \x01ab.
    case QMetaType::QByteArray: return QByteArray("\\x") + v.toByteArray().toHex();
    default: return v.toString().toUtf8();
    }
}

bool isNullValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return true;
    // A variant can hold an invalid date without being null itself, so dates and date-times are
    // checked by their own validity and sent as NULL.
    if (v.typeId() == QMetaType::QDate) return !v.toDate().isValid();
    if (v.typeId() == QMetaType::QDateTime) return !v.toDateTime().isValid();
    return false;
}

// Expects results in text format, as run asks for. Integers and booleans become 64-bit integers,
// floating and numeric types doubles. Types not listed, dates among them, keep the server's text,
// which is why connect fixes DateStyle.
QVariant valueOf(const PGresult* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return QVariant();
    const char* raw = PQgetvalue(r, row, col);
    const int len = PQgetlength(r, row, col);
    switch (PQftype(r, col)) {
    case BoolOid: return QVariant(qlonglong(raw[0] == 't' ? 1 : 0));
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    // fromRawData copies nothing; the bytes belong to the result, and the number is taken from
    // them before it is cleared.
    case OidOid: return QVariant(qlonglong(QByteArray::fromRawData(raw, len).toLongLong()));
    case Float4Oid:
    case Float8Oid:
    case NumericOid: return QVariant(QByteArray::fromRawData(raw, len).toDouble());
    case ByteaOid: {
        size_t n = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &n);
        QByteArray b(reinterpret_cast<const char*>(bytes), int(n));
        // libpq allocated this buffer, so libpq must free it, after the copy above is made.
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
        // The text itself is not shown when it cannot be parsed, because it may hold a password.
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

bool conninfoHasPassword(const QString& conninfo) {
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(conninfo.toUtf8().constData(), &err);
    if (err) PQfreemem(err);
    bool found = false;
    for (PQconninfoOption* o = opts; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val) found = true;
    if (opts) PQconninfoFree(opts);
    return found;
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
        address.passFileProblem =
            QStringLiteral("作業フォルダの %1 は、所有者以外も読めるので使っていません（chmod 600 %1 で使えるようになります）。")
                .arg(file);
        return QString();
    }
    address.passFile = file;
    return file;
}

namespace {
// libpq skips a password file that others may read, and says so only on
// a terminal: the box says it instead.
QString passFileNote(const ServerAddress& a) {
    QString file = a.passFile;
    if (file.isEmpty()) file = qEnvironmentVariable("PGPASSFILE");
    if (file.isEmpty()) file = QDir::home().filePath(QStringLiteral(".pgpass"));
    const QFileInfo info(file);
    if (!info.isFile()) return QString();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!(info.permissions() & others)) return QString();
    return QStringLiteral("パスワードファイル %1 は、所有者以外も読めるので使われていません（chmod 600 %1 で使えるようになります）。")
        .arg(file);
}
}  // namespace

// ---------------------------------------------------------------- errors

int packSqlState(const QByteArray& s) {
    // Five characters take six bits each, counted from '0' with the first lowest, so the 30 bits
    // fit an int. "40001" gives 4 + (1 << 24) = 16777220. Any other length gives 0, which stands
    // for no state.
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
    // A lock not granted in time, a serialization failure and a deadlock: another session was in
    // the way, and the same work may succeed later.
    if (s == "55P03" || s == "40001" || s == "40P01") return K::Busy;
    // Constraint violations, unusable data, a full disk, a read-only transaction and a missing
    // privilege.
    if (s.startsWith("23") || s.startsWith("22") || s == "53100" || s == "25006" || s == "42501") return K::Refused;
    return K::Other;
}

QString connectionLostLine() {
    return QStringLiteral("データベースサーバーとの接続が切れました。この操作は記録されていません。次の操作でつなぎ直します。");
}

QString cannotConnectLine() { return QStringLiteral("データベースサーバーに接続できません。"); }

QString outcomeUnknownLine() {
    return QStringLiteral("データベースサーバーとの接続が切れ、この操作が記録されたかどうか確かめられませんでした。"
                          "次の操作の前に、貸出・予約の状態を確かめてください。");
}

bool isTcpHost(const QString& host) {
    return !host.isEmpty() && !host.startsWith(QLatin1Char('/')) && !host.startsWith(QLatin1Char('@'));
}

namespace {
// The first name the server's text quotes ("..." or 「...」): the table or
// column it did not find, whatever language the server speaks.
QString quotedName(const QString& text) {
    const int open = text.indexOf(QLatin1Char('"'));
    if (open >= 0) {
        const int close = text.indexOf(QLatin1Char('"'), open + 1);
        if (close > open) return text.mid(open + 1, close - open - 1);
    }
    const int jOpen = text.indexOf(QChar(0x300C));
    const int jClose = jOpen >= 0 ? text.indexOf(QChar(0x300D), jOpen + 1) : -1;
    return jClose > jOpen ? text.mid(jOpen + 1, jClose - jOpen - 1) : QString();
}
}  // namespace

QString japaneseTextOf(const QByteArray& s, const QString& serverText) {
    if (s == "55P03")
        return QStringLiteral("他の端末が同じデータを使っているため、待ちきれませんでした。この操作は記録されていません。"
                              "少し待ってからもう一度実行してください。");
    if (s == "40001" || s == "40P01")
        return QStringLiteral("他の端末の処理と重なったため、この操作は記録されていません。もう一度実行してください。");
    if (s == "57014")
        return QStringLiteral("データベースサーバーの処理が時間内に終わらなかったので、取り消しました。この操作は記録されていません。");
    if (s == "53100")
        return QStringLiteral("データベースサーバーのディスクがいっぱいです。この操作は記録されていません。管理者に連絡してください。");
    if (s == "53200")
        return QStringLiteral("データベースサーバーのメモリーが足りません。この操作は記録されていません。管理者に連絡してください。");
    if (s == "53300")
        return QStringLiteral("データベースサーバーへの接続が多すぎます。少し待ってからもう一度実行してください。");
    if (s == "25006")
        return QStringLiteral("データベースサーバーが読み取り専用です。この操作は記録されていません。管理者に連絡してください。");
    if (s == "42501")
        return QStringLiteral("この端末のデータベースユーザーには、この操作の権限がありません。管理者に連絡してください。");
    if (s == "42P01")
        return QStringLiteral("データベースに表「%1」がありません。管理者に連絡してください。").arg(quotedName(serverText));
    if (s == "42703")
        return QStringLiteral("データベースに列「%1」がありません。管理者に連絡してください。").arg(quotedName(serverText));
    if (s == "28P01" || s == "28000")
        return QStringLiteral("データベースサーバーがこの端末のユーザーを認めませんでした（ユーザー名・パスワード・証明書を確かめてください）。");
    if (s == "3D000") return QStringLiteral("データベースサーバーにその名前のデータベースがありません。");
    if (s.startsWith("23")) return QStringLiteral("データの決まりに合わないので、記録できませんでした。");
    if (s.startsWith("22")) return QStringLiteral("データベースに入れられない値があるので、記録できませんでした。");
    return QString();
}

// ---------------------------------------------------------------- statements

QVector<Statement> splitStatements(const QString& batch) {
    // The scan goes over UTF-8 bytes. Every byte of a non-ASCII character is 0x80 or above, so the
    // tests for quotes, colons and semicolons cannot match inside one.
    const QByteArray in = batch.toUtf8();
    const int n = in.size();
    QVector<Statement> out;
    Statement cur;
    QHash<QString, int> numbers;  // lower-case name -> index in cur.names
    // Set by anything but blanks and comments, so an empty piece between semicolons or a trailing
    // comment yields no statement.
    bool meaningful = false;
    auto finish = [&] {
        if (meaningful) out << cur;
        cur = Statement();
        // Numbering starts again at $1 for each statement, because each is sent with its own
        // values.
        numbers.clear();
        meaningful = false;
    };
    int i = 0;
    while (i < n) {
        const char c = in.at(i);
        const char next = i + 1 < n ? in.at(i + 1) : '\0';
        // Comments are copied unchanged, so a semicolon or a :name inside them neither ends the
        // statement nor asks for a value.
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
            // The E was copied one step earlier as an ordinary character. It marks an escape
            // string only when it stands alone, not as the last letter of a longer name. In
            // E'a\'b' the second quote is skipped, while in a plain string a backslash is an
            // ordinary character, as connect's standard_conforming_strings setting requires.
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
                    // Two quotes in a row stand for one inside the text, so 'it''s' stays one
                    // string.
                    if (i < n && in.at(i) == c) {  // doubled quote
                        cur.sql += in.at(i++);
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        // A $ right after an identifier character belongs to that name and opens no quoted body.
        if (c == '$' && (i == 0 || !isIdentChar(in.at(i - 1)))) {  // $tag$ ... $tag$
            int j = i + 1;
            while (j < n && isIdentChar(in.at(j)) && in.at(j) != '$') ++j;
            // The tag may be empty, as in $$, but must not begin with a digit, so $1 is not taken
            // for one.
            if (j < n && in.at(j) == '$' && (j == i + 1 || isIdentStart(in.at(i + 1)))) {
                const QByteArray tag = in.mid(i, j - i + 1);
                const int close = in.indexOf(tag, j + 1);
                // Without a closing tag the rest of the batch belongs to this string.
                const int end = close < 0 ? n : close + tag.size();
                cur.sql += in.mid(i, end - i);
                meaningful = true;
                i = end;
                continue;
            }
        }
        // Both colons are taken together; otherwise the second colon of :n::int would make int
        // look like a parameter.
        if (c == ':' && next == ':') {  // a cast
            cur.sql += "::";
            i += 2;
            continue;
        }
        if (c == ':' && isIdentStart(next)) {
            int j = i + 1;
            while (j < n && isIdentChar(in.at(j)) && in.at(j) != '$') ++j;
            const QString name = QString::fromUtf8(in.mid(i + 1, j - i - 1));
            // A repeated name reuses its number whatever its case: ":a, :B, :A" becomes "$1, $2,
            // $1" with the names a and B.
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
    // The last statement needs no semicolon.
    finish();
    return out;
}

// ---------------------------------------------------------------- connection

namespace {

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The statement as shown in a message: the desk's mark is not the
// librarian's business.
const QByteArray CommitSql("COMMIT");

}  // namespace

Connection::Connection() : session_(QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
                                    QByteArray::number(QRandomGenerator::system()->generate64(), 16)) {}

Connection::Connection(ServerAddress address, Timeouts timeouts) : Connection() {
    address_ = std::move(address);
    timeouts_ = timeouts;
}

Connection::~Connection() { close(); }

void Connection::setAddress(ServerAddress address) {
    // The old connection goes first; the next query or execute connects to the new address.
    close();
    address_ = std::move(address);
}

void Connection::setTimeouts(const Timeouts& t) {
    timeouts_ = t;
    if (isOpen()) {
        execute(QStringLiteral("SELECT set_config('lock_timeout', :l, false), set_config('statement_timeout', :s, false),"
                               " set_config('idle_in_transaction_session_timeout', :i, false)"),
                {{QStringLiteral("l"), QString::number(t.busyMs)},
                 {QStringLiteral("s"), QString::number(t.statementMs)},
                 {QStringLiteral("i"), QString::number(t.idleInTransactionMs)}});
    }
}

void Connection::open() { ensureOpen(); }

void Connection::close() {
    if (conn_) PQfinish(conn_);
    // Clearing the pointer makes a second close do nothing. txOpen_ is left as it is, which is how
    // ensureOpen sees that a transaction was cut off.
    conn_ = nullptr;
}

bool Connection::isOpen() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

int Connection::serverVersion() const { return conn_ ? PQserverVersion(conn_) : 0; }

bool Connection::waitFor(short events, qint64 deadline) {
    for (;;) {
        int wait = -1;
        if (deadline > 0) {
            const qint64 left = deadline - nowMs();
            if (left <= 0) return false;
            wait = int(qMin<qint64>(left, 1000 * 60));
        }
        pollfd p{PQsocket(conn_), events, 0};
        const int n = ::poll(&p, 1, wait);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return true;  // libpq then meets the socket's error itself
    }
}

void Connection::cancelInBackground() {
    // PQcancel opens a connection of its own and waits for the server's
    // answer, which a stopped server never gives: it runs on a thread of
    // its own, and the desk does not wait for it.
    PGcancel* cancel = conn_ ? PQgetCancel(conn_) : nullptr;
    if (!cancel) return;
    std::thread([cancel] {
        char err[256];
        PQcancel(cancel, err, sizeof err);
        PQfreeCancel(cancel);
    }).detach();
}

void* Connection::exchange(const QByteArray& sql, const QVector<const char*>* values, QString* why) {
    countRoundTrip({sql});
    const qint64 deadline = timeouts_.clientMs > 0 ? nowMs() + timeouts_.clientMs : 0;
    const int sent = values ? PQsendQueryParams(conn_, sql.constData(), int(values->size()), nullptr, values->constData(),
                                                nullptr, nullptr, 0)
                            : PQsendQuery(conn_, sql.constData());
    auto lost = [&](const QString& text) -> void* {
        *why = text;
        return nullptr;
    };
    if (!sent) return lost(QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    for (;;) {
        const int f = PQflush(conn_);
        if (f == 0) break;
        if (f < 0) return lost(QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
        if (!waitFor(POLLIN | POLLOUT, deadline)) {
            cancelInBackground();
            return lost(QStringLiteral("%1秒以内に応答がありませんでした").arg((timeouts_.clientMs + 999) / 1000));
        }
        if (!PQconsumeInput(conn_)) return lost(QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    }
    PGresult* decisive = nullptr;
    for (;;) {
        while (PQisBusy(conn_)) {
            if (!waitFor(POLLIN, deadline)) {
                if (decisive) PQclear(decisive);
                cancelInBackground();
                return lost(QStringLiteral("%1秒以内に応答がありませんでした").arg((timeouts_.clientMs + 999) / 1000));
            }
            if (!PQconsumeInput(conn_)) {
                if (decisive) PQclear(decisive);
                return lost(QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
            }
        }
        PGresult* r = PQgetResult(conn_);
        if (!r) break;
        const ExecStatusType st = PQresultStatus(r);
        const bool failed = st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY;
        if (failed && PQstatus(conn_) != CONNECTION_OK) {
            const QString text = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
            if (decisive) PQclear(decisive);
            return lost(text);
        }
        if (st == PGRES_COMMAND_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE && *PQcmdTuples(r)) txWrote_ = true;
        // The first failure decides; the server skips what follows it.
        if (decisive && PQresultStatus(decisive) != PGRES_COMMAND_OK && PQresultStatus(decisive) != PGRES_TUPLES_OK &&
            PQresultStatus(decisive) != PGRES_EMPTY_QUERY) {
            PQclear(r);
            continue;
        }
        if (decisive) PQclear(decisive);
        decisive = r;
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
        if (decisive) PQclear(decisive);
        return lost(QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    }
    return decisive;
}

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
    QString host = address_.host;
    bool sslmodeGiven = false;
    if (expand) {
        // TLS by default on TCP here too, unless the string or libpq's
        // environment names a mode of its own.
        char* err = nullptr;
        PQconninfoOption* opts = PQconninfoParse(address_.conninfo.toUtf8().constData(), &err);
        if (err) PQfreemem(err);
        for (PQconninfoOption* o = opts; o && o->keyword; ++o) {
            if (!o->val) continue;
            if (qstrcmp(o->keyword, "host") == 0 || (qstrcmp(o->keyword, "hostaddr") == 0 && host.isEmpty()))
                host = S(o->val);
            if (qstrcmp(o->keyword, "sslmode") == 0) sslmodeGiven = true;
        }
        if (opts) PQconninfoFree(opts);
        if (host.isEmpty()) host = qEnvironmentVariable("PGHOST");
        sslmodeGiven = sslmodeGiven || !qEnvironmentVariableIsEmpty("PGSSLMODE");
        if (!sslmodeGiven && isTcpHost(host)) add("sslmode", QStringLiteral("verify-full"));
        add("dbname", address_.conninfo);
    } else {
        add("host", address_.host);
        if (address_.port > 0) add("port", QString::number(address_.port));
        add("dbname", address_.database);
        add("user", address_.user);
        if (isTcpHost(address_.host)) {
            add("sslmode", address_.verifyServer ? QStringLiteral("verify-full") : QStringLiteral("prefer"));
            if (address_.verifyServer) add("sslrootcert", address_.caFile);
            add("sslcert", address_.certFile);
            add("sslkey", address_.keyFile);
        }
    }
    add("passfile", address_.passFile);
    add("connect_timeout", QString::number(timeouts_.connectSeconds));
    add("client_encoding", QStringLiteral("UTF8"));
    add("application_name", QStringLiteral("kivodesk"));
    // A silent peer is found out within seconds, not the system's two hours.
    add("keepalives", QStringLiteral("1"));
    add("keepalives_idle", QStringLiteral("5"));
    add("keepalives_interval", QStringLiteral("2"));
    add("keepalives_count", QStringLiteral("3"));
    add("tcp_user_timeout", QStringLiteral("10000"));
    QVector<const char*> k, v;
    for (int i = 0; i < keys.size(); ++i) {
        k << keys.at(i).constData();
        v << values.at(i).constData();
    }
    k << nullptr;
    v << nullptr;
    close();
    auto fail = [&](QString msg, const QByteArray& state) {
        close();
        store::log::write(QStringLiteral("server"), QStringLiteral("connect %1: %2").arg(address_.describe(), msg));
        const QString note = !address_.passFileProblem.isEmpty() ? address_.passFileProblem : passFileNote(address_);
        if (!note.isEmpty()) msg += QLatin1Char('\n') + note;
        lastFault_ = cannotConnectLine();
        throw core::LibraryError(core::LibraryError::Other, cannotConnectLine() + QLatin1Char('\n') + msg,
                                 packSqlState(state));
    };
    conn_ = PQconnectStartParams(k.constData(), v.constData(), expand ? 1 : 0);
    if (!conn_) fail(QStringLiteral("out of memory"), LostState);
    // The server's notes and warnings go to the desk's log, not to a
    // terminal nobody reads.
    PQsetNoticeProcessor(
        conn_, [](void*, const char* text) { store::log::write(QStringLiteral("server"), QString::fromUtf8(text).trimmed()); },
        nullptr);
    if (PQstatus(conn_) == CONNECTION_BAD) fail(QString::fromUtf8(PQerrorMessage(conn_)).trimmed(), LostState);
    // Connecting keeps to the same deadline as every other call.
    const qint64 deadline = nowMs() + qint64(qMax(1, timeouts_.connectSeconds)) * 1000;
    PostgresPollingStatusType ps = PGRES_POLLING_WRITING;
    for (;;) {
        if (ps == PGRES_POLLING_OK) break;
        if (ps == PGRES_POLLING_FAILED) fail(QString::fromUtf8(PQerrorMessage(conn_)).trimmed(), LostState);
        if (!waitFor(ps == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline))
            fail(QStringLiteral("%1秒以内に応答がありませんでした").arg(qMax(1, timeouts_.connectSeconds)), LostState);
        ps = PQconnectPoll(conn_);
    }
    PQsetnonblocking(conn_, 1);
    // The desk's own session settings: the busy timeout, the statement
    // timeout, the end of a transaction left idle, the server's probes of
    // a silent desk and ISO dates whatever the server's defaults; then
    // what the desk needs to know its session again after a lost commit.
    const QByteArray set =
        "SET lock_timeout = " + QByteArray::number(timeouts_.busyMs) +
        "; SET statement_timeout = " + QByteArray::number(timeouts_.statementMs) +
        "; SET idle_in_transaction_session_timeout = " + QByteArray::number(timeouts_.idleInTransactionMs) +
        "; SET tcp_keepalives_idle = 5; SET tcp_keepalives_interval = 2; SET tcp_keepalives_count = 3"
        "; SET tcp_user_timeout = 10000"
        "; SET DateStyle = 'ISO, YMD'; SET standard_conforming_strings = on"
        "; SELECT backend_start::text, CASE WHEN to_regclass('writemark') IS NULL THEN false"
        " ELSE has_table_privilege(to_regclass('writemark'), 'INSERT, UPDATE, SELECT') END"
        " FROM pg_stat_activity WHERE pid = pg_backend_pid()";
    QString why;
    PGresult* r = static_cast<PGresult*>(exchange(set, nullptr, &why));
    if (!r) fail(why, LostState);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    const QString msg = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    const QByteArray state(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    if (ok && PQntuples(r) == 1) {
        backendStart_ = QByteArray(PQgetvalue(r, 0, 0));
        marks_ = PQgetvalue(r, 0, 1)[0] == 't';
    } else {
        backendStart_.clear();
        marks_ = false;
    }
    PQclear(r);
    if (!ok) fail(japaneseTextOf(state, msg).isEmpty() ? msg : japaneseTextOf(state, msg) + QLatin1Char('\n') + msg, state);
    txWrote_ = false;
    if (everConnected_) {
        ++reconnects_;
        store::log::write(QStringLiteral("server"), QStringLiteral("reconnected to %1").arg(address_.describe()));
    }
    everConnected_ = true;
}

void Connection::ensureOpen() {
    // A transaction whose BEGIN is still held back has nothing on the
    // server yet and may connect again.
    const bool onServer = txOpen_ && txSent_;
    if (!conn_) {
        // A transaction does not go on over a new connection: what it
        // wrote went with the old one.
        if (onServer) failLost(QString());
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
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE && !onServer) {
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
        if (onServer) failLost(QString());
        connect();
    }
}

QString Connection::takeFaultMessage() {
    QString text;
    text.swap(lastFault_);
    return text;
}

void Connection::failLost(const QString& statement, const QString& why) {
    const QString msg = !why.isEmpty() ? why : conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : QString();
    store::log::write(QStringLiteral("server"), QStringLiteral("connection lost (%1): %2").arg(address_.describe(), msg));
    // The next action connects again.
    close();
    txWrote_ = false;
    lastFault_ = connectionLostLine();
    throw core::LibraryError(core::LibraryError::Other, connectionLostLine() + QLatin1Char('\n') + msg,
                             packSqlState(LostState), statement);
}

void Connection::failFromResult(void* result, const QString& statement) {
    PGresult* r = static_cast<PGresult*>(result);
    const QByteArray state = r ? QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray();
    QString msg = r ? S(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    const QString detail = r ? S(PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL)) : QString();
    if (!detail.isEmpty()) msg += QLatin1Char('\n') + detail;
    if (msg.isEmpty() && conn_) msg = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    PQclear(r);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK || state.startsWith("08") || state == "57P01" || state == "57P02" ||
        state == "57P03")
        failLost(statement, msg);
    // A condition of the session that no longer holds: another desk came
    // first. The window says so in its own words.
    if (state == "22012" && isExpectation(statement)) {
        store::log::write(QStringLiteral("server"), QStringLiteral("a write session's condition no longer held (%1)").arg(statement));
        throw core::LibraryError(core::LibraryError::Changed,
                                 QStringLiteral("他の端末が先に書き込んだので、何も書き込みませんでした。もう一度実行してください。"),
                                 packSqlState(state), statement);
    }
    // The server's own words stay below the desk's, for the administrator.
    const QString japanese = japaneseTextOf(state, msg);
    if (!japanese.isEmpty()) msg = japanese + QLatin1Char('\n') + msg;
    const core::LibraryError::Kind kind = kindOfSqlState(state);
    // "Busy" and a value the rules refuse are what the windows' own
    // messages say already; the rest they would misstate.
    if (!japanese.isEmpty() && kind != core::LibraryError::Busy && !state.startsWith("22") && !state.startsWith("23"))
        lastFault_ = japanese;
    store::log::write(QStringLiteral("server"), QStringLiteral("%1 %2 (%3)").arg(QString::fromLatin1(state), msg, statement));
    throw core::LibraryError(kind, msg, packSqlState(state), statement);
}

namespace {

// A statement and its values as one text, to know a read again.
QByteArray answerKey(const QByteArray& sql, const QVector<QByteArray>& values, const QVector<bool>& nulls) {
    QByteArray key = sql;
    for (int i = 0; i < values.size(); ++i) {
        key += '\0';
        key += nulls.at(i) ? QByteArray("N") : QByteArray("V") + values.at(i);
    }
    return key;
}

store::Rows rowsOf(const PGresult* r) {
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
    return store::Rows(columns, rows);
}

}  // namespace

store::Rows Connection::run(const QByteArray& sql, const QVector<QByteArray>& values, const QVector<bool>& nulls,
                            const QString& original, int* changed) {
    QVector<const char*> ptrs;
    for (int i = 0; i < values.size(); ++i) ptrs << (nulls.at(i) ? nullptr : values.at(i).constData());
    QString why;
    PGresult* r = static_cast<PGresult*>(exchange(sql, &ptrs, &why));
    if (!r) failLost(original, why);
    const ExecStatusType st = PQresultStatus(r);
    if (st == PGRES_COMMAND_OK || st == PGRES_EMPTY_QUERY) {
        if (changed) *changed += QByteArray(PQcmdTuples(r)).toInt();
        PQclear(r);
        return store::Rows();
    }
    if (st != PGRES_TUPLES_OK) failFromResult(r, original);
    store::Rows rows = rowsOf(r);
    if (changed) *changed += QByteArray(PQcmdTuples(r)).toInt();
    PQclear(r);
    return rows;
}

namespace {

// Entry i of both lists belongs to the i-th name of the statement, sent as $i+1.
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
        // The server takes a value as a C string: a NUL would cut it
        // there without a word. A text holding one is refused instead.
        if (!null && it.value().typeId() != QMetaType::QByteArray && b.values.last().contains('\0'))
            throw core::LibraryError(core::LibraryError::Refused,
                                     QStringLiteral("文字列にNUL文字（\\0）が含まれているので、書き込めません（%1）。").arg(name),
                                     0, original);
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
    if (recording_) {
        ahead_.push_back({statements.first().sql, b.values, b.nulls});
        return store::Rows();
    }
    // A query that may write (a statement with data-modifying parts that
    // answers rows) leaves nothing read ahead to answer later reads.
    if (!statements.first().sql.trimmed().left(6).toUpper().startsWith("SELECT")) forgetAnswers();
    if (!answers_.isEmpty()) {
        const QByteArray key = answerKey(statements.first().sql, b.values, b.nulls);
        const bool fresh = nowMs() - answersAt_ < 1000;
        for (int i = 0; fresh && i < answers_.size(); ++i) {
            if (answers_.at(i).key != key) continue;
            store::Rows rows = answers_.at(i).rows;
            answers_.remove(i);
            return rows;
        }
    }
    ensureOpen();
    if (!held_.isEmpty()) {
        store::Rows rows;
        runWithHeld({{statements.first().sql, b.values, b.nulls}}, nullptr, &rows);
        return rows;
    }
    return run(statements.first().sql, b.values, b.nulls, sql, nullptr);
}

// Gives the first column of the first row. No row and a NULL there both give a null variant, so a
// caller cannot tell them apart.
QVariant Connection::scalar(const QString& sql, const store::Params& params) {
    const store::Rows r = query(sql, params);
    if (r.isEmpty() || r.first().size() == 0) return QVariant();
    return r.first().value(0);
}

int Connection::execute(const QString& batch, const store::Params& params) {
    if (recording_) return 0;
    forgetAnswers();
    const QVector<Statement> statements = splitStatements(batch);
    QVector<Bound> bound;
    for (const Statement& s : statements) bound << bind(s, params, batch);
    ensureOpen();
    int changed = 0;
    if (!held_.isEmpty()) {
        QVector<Held> these;
        for (int i = 0; i < statements.size(); ++i) these.push_back({statements.at(i).sql, bound.at(i).values, bound.at(i).nulls});
        runWithHeld(these, &changed, nullptr);
        return changed;
    }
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

void Connection::executeLater(const QString& batch, const store::Params& params) {
    if (recording_) return;
    forgetAnswers();
    if (!txOpen_) {
        execute(batch, params);
        return;
    }
    // Bound now: a missing parameter fails here, where the caller is.
    for (const Statement& s : splitStatements(batch)) {
        const Bound b = bind(s, params, batch);
        held_.push_back({s.sql, b.values, b.nulls});
        // A SELECT (the write lock) changes no rows; anything else may.
        if (!s.sql.trimmed().toUpper().startsWith("SELECT")) heldWrites_ = true;
    }
}

QVector<Connection::Held> Connection::recordReads(const std::function<void()>& reads) {
    ahead_.clear();
    recording_ = true;
    try {
        reads();
    } catch (...) {
    }
    recording_ = false;
    QVector<Held> ahead;
    ahead.swap(ahead_);
    return ahead;
}

void Connection::keepAnswers(const Columns& sent, int from, const QVector<store::Rows>& rows,
                             const QVector<bool>& answered) {
    answersAt_ = nowMs();
    for (int i = from; i < sent.sqls.size(); ++i)
        if (answered.value(i, true))
            answers_.push_back({answerKey(sent.sqls.at(i), sent.values.at(i), sent.nulls.at(i)), rows.at(i)});
}

void Connection::readAhead(const std::function<void()>& reads) {
    forgetAnswers();
    if (recording_) return;
    sendAhead(recordReads(reads));
}

void Connection::sendAhead(const QVector<Held>& ahead) {
    if (ahead.size() < 2 && held_.isEmpty()) return;  // one read alone saves nothing
    if (ahead.isEmpty()) return;
    // Inside a transaction the statements held back go first (BEGIN and
    // the write lock among them): the reads see the session's own writes.
    const bool inside = txOpen_;
    QVector<Held> all;
    all.swap(held_);
    const int first = int(all.size());
    all += ahead;
    const Columns sent = columnsOf(all);
    const auto& [sqls, values, nulls] = sent;
    QVector<store::Rows> rows(all.size());
    if (inside) {
        // A failure inside a session is the session's: it fails here, as
        // the held-back statements would with any other read. A session
        // whose BEGIN has not gone yet may still connect.
        ensureOpen();
        txSent_ = true;
        if (!runPipeline(sqls, values, nulls, nullptr, 0, nullptr, &rows)) {
            for (int i = 0; i < first; ++i) run(sqls.at(i), values.at(i), nulls.at(i), QString::fromUtf8(sqls.at(i)), nullptr);
            return;
        }
    } else {
        try {
            ensureOpen();
            if (!runPipeline(sqls, values, nulls, nullptr, 0, nullptr, &rows)) return;
        } catch (const core::LibraryError&) {
            // The callers read for themselves and meet the failure there.
            lastFault_.clear();
            return;
        }
    }
    keepAnswers(sent, first, rows, {});
}


bool Connection::expect(const QString& sql, const store::Params& params, bool rows) {
    if (!txOpen_) return query(sql, params).isEmpty() != rows;
    const QVector<Statement> statements = splitStatements(sql);
    if (statements.size() != 1)
        throw core::LibraryError(core::LibraryError::Other, QStringLiteral("A condition is one query"), 0, sql);
    const Bound b = bind(statements.first(), params, sql);
    forgetAnswers();
    held_.push_back({(rows ? ExpectRows : ExpectNone) + statements.first().sql + ExpectEnd, b.values, b.nulls});
    return true;
}

Connection::Columns Connection::columnsOf(const QVector<Held>& statements) {
    Columns c;
    for (const Held& h : statements) {
        c.sqls << h.sql;
        c.values << h.values;
        c.nulls << h.nulls;
    }
    return c;
}

void Connection::runWithHeld(const QVector<Held>& statements, int* changed, store::Rows* lastRows) {
    QVector<Held> all;
    all.swap(held_);
    const int countFrom = int(all.size());
    all += statements;
    auto [sqls, values, nulls] = columnsOf(all);
    // From here on the transaction is the server's: a lost connection
    // takes it along.
    txSent_ = txSent_ || txOpen_;
    if (runPipeline(sqls, values, nulls, changed, countFrom, lastRows)) return;
    for (int i = 0; i < all.size(); ++i) {
        store::Rows rows = run(sqls.at(i), values.at(i), nulls.at(i), QString::fromUtf8(sqls.at(i)),
                               i >= countFrom ? changed : nullptr);
        if (lastRows && i == all.size() - 1) *lastRows = rows;
    }
}

// The statements of a batch sent together in libpq's pipeline mode and
// their answers read after one sync: one round trip for the batch. Outside
// a transaction the batch is one implicit transaction (all or nothing).
// The first failure is reported after every answer has been read, so the
// connection leaves the pipeline mode in step. False when the connection
// cannot enter the pipeline mode (the statements then go one by one).
bool Connection::runPipeline(const QVector<QByteArray>& sqls, const QVector<QVector<QByteArray>>& values,
                             const QVector<QVector<bool>>& nulls, int* changed, int countFrom, store::Rows* lastRows,
                             QVector<store::Rows>* everyRows, int quietFrom, QVector<bool>* answered) {
    if (answered) answered->fill(false, sqls.size());
    if (PQenterPipelineMode(conn_) != 1) return false;
    countRoundTrip(sqls);
    const QString first = QString::fromUtf8(sqls.value(0));
    // The same deadline as every other call: past it the statements are
    // cancelled and the connection counts as lost.
    const qint64 deadline = timeouts_.clientMs > 0 ? nowMs() + timeouts_.clientMs : 0;
    const QString late = QStringLiteral("%1秒以内に応答がありませんでした").arg((timeouts_.clientMs + 999) / 1000);
    auto lost = [&](const QString& why) {
        cancelInBackground();
        failLost(first, why);
    };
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
    for (;;) {
        const int f = PQflush(conn_);
        if (f == 0) break;
        if (f < 0) failLost(first, QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
        if (!waitFor(POLLIN | POLLOUT, deadline)) lost(late);
        if (!PQconsumeInput(conn_)) failLost(first, QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    }
    // The next answer, waited for within the deadline.
    auto next = [&]() -> PGresult* {
        while (PQisBusy(conn_)) {
            if (!waitFor(POLLIN, deadline)) lost(late);
            if (!PQconsumeInput(conn_)) failLost(first, QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
        }
        return PQgetResult(conn_);
    };
    PGresult* failure = nullptr;
    QString failed;
    for (int i = 0; i < sent && synced; ++i) {
        // Each statement's answer, then the NULL that ends it.
        while (PGresult* r = next()) {
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
                if (answered) (*answered)[i] = true;
                if (changed && i >= countFrom) *changed += QByteArray(PQcmdTuples(r)).toInt();
                if (lastRows && i == sent - 1 && i == sqls.size() - 1 && st == PGRES_TUPLES_OK) *lastRows = rowsOf(r);
                if (everyRows && i < everyRows->size() && st == PGRES_TUPLES_OK) (*everyRows)[i] = rowsOf(r);
                // A write inside a write session: its commit carries the
                // session's mark.
                if (st == PGRES_COMMAND_OK && txOpen_ && *PQcmdTuples(r)) txWrote_ = true;
                PQclear(r);
            } else if (st == PGRES_PIPELINE_ABORTED || failure || (quietFrom >= 0 && i >= quietFrom)) {
                PQclear(r);
            } else {
                failure = r;
                failed = QString::fromUtf8(sqls.at(i));
            }
        }
    }
    // The sync's own answer.
    while (synced) {
        PGresult* r = next();
        if (!r) break;
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) break;
    }
    PQexitPipelineMode(conn_);
    if (failure) failFromResult(failure, failed);
    if (!synced || sent < (quietFrom >= 0 ? qMin(quietFrom, int(sqls.size())) : int(sqls.size()))) {
        if (PQstatus(conn_) != CONNECTION_OK) failLost(QString::fromUtf8(sqls.at(sent < sqls.size() ? sent : 0)));
        throw core::LibraryError(core::LibraryError::Other, QString::fromUtf8(PQerrorMessage(conn_)).trimmed(), 0,
                                 QString::fromUtf8(sqls.at(sent < sqls.size() ? sent : 0)));
    }
    return true;
}

void Connection::begin(Isolation isolation) {
    if (txOpen_) throw core::LibraryError(core::LibraryError::Other, QStringLiteral("A transaction is already open"));
    // Held back until the transaction's first statement, which it goes
    // with: a transaction costs no round trip of its own.
    QByteArray sql;
    switch (isolation) {
    case Isolation::ReadCommitted: sql = "BEGIN ISOLATION LEVEL READ COMMITTED"; break;
    case Isolation::RepeatableRead: sql = "BEGIN ISOLATION LEVEL REPEATABLE READ"; break;
    case Isolation::Serializable: sql = "BEGIN ISOLATION LEVEL SERIALIZABLE"; break;
    }
    forgetAnswers();
    held_.clear();
    held_.push_back({sql, {}, {}});
    heldWrites_ = false;
    txOpen_ = true;
    txSent_ = false;
    txWrote_ = false;
    lastFault_.clear();
}

void Connection::commit(const std::function<void()>& readsAfter) {
    const QVector<Held> after = readsAfter && !recording_ ? recordReads(readsAfter) : QVector<Held>();
    forgetAnswers();
    const bool sent = txSent_;
    const bool wrote = txWrote_ || heldWrites_;
    QVector<Held> held;
    held.swap(held_);
    heldWrites_ = false;
    txSent_ = false;
    txWrote_ = false;
    if (!sent && !wrote) {
        // Nothing but BEGIN (and the write lock) ever waited: nothing to
        // commit, and no round trip but the reads'.
        txOpen_ = false;
        sendAhead(after);
        return;
    }
    // A transaction that never reached the server may still connect.
    if (!sent) {
        txOpen_ = false;
        ensureOpen();
    }
    txOpen_ = false;
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) failLost(QStringLiteral("COMMIT"));
    // A transaction that failed part-way ends in a rollback whatever COMMIT
    // says; the caller must hear that nothing was written.
    const bool failed = sent && PQtransactionStatus(conn_) == PQTRANS_INERROR;
    if (failed) held.clear();
    // The mark goes in with the commit, in the same round trip: the
    // session's row in WriteMark holds the number of its last commit.
    QByteArray sql = CommitSql;
    qint64 mark = 0;
    if (wrote && marks_ && !failed) {
        mark = ++lastMark_;
        // Both values are the desk's own digits, never outside input.
        sql = "INSERT INTO WriteMark (Session, N, At) VALUES ('" + session_ + "', " + QByteArray::number(mark) +
              ", now()) ON CONFLICT (Session) DO UPDATE SET N = EXCLUDED.N, At = EXCLUDED.At; COMMIT";
    }
    const int pid = PQbackendPID(conn_);
    const QByteArray start = backendStart_;
    QString why;
    if (!held.isEmpty() || (!after.isEmpty() && !failed)) {
        // The held-back writes, the mark and COMMIT in one round trip, and
        // after them the reads of what the window shows next.
        for (const Statement& s : splitStatements(QString::fromLatin1(sql))) held.push_back({s.sql, {}, {}});
        const int commitEnd = int(held.size());
        if (!failed) held += after;
        const Columns sent = columnsOf(held);
        const auto& [sqls, values, nulls] = sent;
        QVector<store::Rows> rows(held.size());
        QVector<bool> answered;
        try {
            if (runPipeline(sqls, values, nulls, nullptr, 0, nullptr, &rows, commitEnd, &answered)) {
                if (!failed) keepAnswers(sent, commitEnd, rows, answered);
            } else {
                for (int i = 0; i < commitEnd; ++i)
                    run(sqls.at(i), values.at(i), nulls.at(i), QString::fromUtf8(sqls.at(i)), nullptr);
            }
        } catch (const core::LibraryError& e) {
            if (e.code() == packSqlState(LostState) && wrote) {
                // The answer was lost: the mark says whether it was done.
                lastFault_.clear();
                resolveLostCommit(mark, pid, start, e.message());  // returns when the commit was done
                return;
            }
            // A held-back write the server refused: the transaction still
            // waits for its end, and nothing was written.
            if (conn_ && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
                PGresult* end = static_cast<PGresult*>(exchange("ROLLBACK", nullptr, &why));
                if (end) PQclear(end);
            }
            throw;
        }
        return;
    }
    PGresult* r = static_cast<PGresult*>(exchange(sql, nullptr, &why));
    if (!r) {
        if (!wrote) failLost(QStringLiteral("COMMIT"), why);
        resolveLostCommit(mark, pid, start, why);  // returns when the commit was done
        return;
    }
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK) {
        // A mark that could not be written fails the whole transaction,
        // which then still waits for its end.
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            PGresult* end = static_cast<PGresult*>(exchange("ROLLBACK", nullptr, &why));
            if (end) PQclear(end);
        }
        failFromResult(r, QStringLiteral("COMMIT"));
    }
    PQclear(r);
    txWrote_ = false;
    if (failed)
        throw core::LibraryError(core::LibraryError::Other,
                                 QStringLiteral("The transaction had failed and was rolled back"), 0,
                                 QStringLiteral("COMMIT"));
}

void Connection::resolveLostCommit(qint64 mark, int oldPid, const QByteArray& oldStart, const QString& why) {
    close();
    store::log::write(QStringLiteral("server"),
                      QStringLiteral("the answer to COMMIT was lost (%1); reading the outcome").arg(why));
    auto unknown = [&](const QString& reason) {
        store::log::write(QStringLiteral("server"), QStringLiteral("outcome of a lost commit unknown: %1").arg(reason));
        close();
        lastFault_ = outcomeUnknownLine();
        throw core::LibraryError(core::LibraryError::Other, outcomeUnknownLine() + QLatin1Char('\n') + why,
                                 packSqlState(LostState), QStringLiteral("COMMIT"));
    };
    if (mark == 0) unknown(QStringLiteral("WriteMark is missing or not writable"));
    // Finding out keeps to a budget of its own, half the desk's deadline
    // (at least three seconds), so that a server gone for good holds the
    // window only a little longer than any other call.
    const Timeouts saved = timeouts_;
    const int budgetMs = qMax(3000, saved.clientMs / 2);
    struct Restore {
        Timeouts& t;
        Timeouts saved;
        ~Restore() { t = saved; }
    } restore{timeouts_, saved};
    timeouts_.connectSeconds = qMax(1, budgetMs / 1000);
    timeouts_.clientMs = budgetMs;
    const qint64 budgetEnd = nowMs() + budgetMs;
    qint64 found = -1;
    try {
        connect();
        // The old session may still be committing or hold its open
        // transaction: it is ended, and the mark read once it is gone, so
        // that what is read is final.
        const store::Params old{{QStringLiteral("pid"), qint64(oldPid)}, {QStringLiteral("start"), QString::fromUtf8(oldStart)}};
        try {
            query(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                 " WHERE pid = :pid AND backend_start::text = :start"),
                  old);
        } catch (const core::LibraryError& e) {
            if (!isOpen()) throw;
            store::log::write(QStringLiteral("server"), QStringLiteral("ending the old session: %1").arg(e.message()));
        }
        const qint64 deadline = budgetEnd;
        while (scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :pid AND backend_start::text = :start"),
                      old)
                   .toLongLong() > 0) {
            if (nowMs() > deadline)
                throw core::LibraryError(core::LibraryError::Other, QStringLiteral("the old session did not end"));
            QThread::msleep(50);
        }
        const QVariant n =
            scalar(QStringLiteral("SELECT N FROM WriteMark WHERE Session = :s"), {{QStringLiteral("s"), QString::fromLatin1(session_)}});
        found = n.isNull() ? 0 : n.toLongLong();
    } catch (const core::LibraryError& e) {
        unknown(e.message());
    }
    ++resolvedCommits_;
    if (found == mark) {
        store::log::write(QStringLiteral("server"), QStringLiteral("the lost commit was done"));
        return;
    }
    store::log::write(QStringLiteral("server"), QStringLiteral("the lost commit was not done"));
    lastFault_ = connectionLostLine();
    throw core::LibraryError(core::LibraryError::Other, connectionLostLine() + QLatin1Char('\n') + why,
                             packSqlState(LostState), QStringLiteral("COMMIT"));
}

void Connection::rollback() noexcept {
    forgetAnswers();
    const bool sent = txSent_;
    txOpen_ = false;
    txSent_ = false;
    txWrote_ = false;
    held_.clear();
    heldWrites_ = false;
    // What never reached the server has nothing to roll back.
    if (!sent) return;
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return;
    const PGTransactionStatusType ts = PQtransactionStatus(conn_);
    if (ts != PQTRANS_INTRANS && ts != PQTRANS_INERROR) return;
    QString why;
    PGresult* r = static_cast<PGresult*>(exchange("ROLLBACK", nullptr, &why));
    if (r) PQclear(r);
    else close();
}

// Tells of transactions opened by begin; a BEGIN sent through execute is not noticed.
bool Connection::inTransaction() const { return txOpen_; }

bool Connection::hasTable(const QString& table) {
    // The server folds unquoted names to lower case, so the name is lowered to match. Only the
    // current schema is searched, not the whole search path.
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
    // Leaving the scope by an exception, or without commit, undoes the work.
    if (!done_) c_.rollback();
}

void Transaction::commit(const std::function<void()>& readsAfter) {
    done_ = true;
    c_.commit(readsAfter);
}

void Transaction::rollback() {
    done_ = true;
    c_.rollback();
}

// body may run several times, so whatever it changes outside the database must bear repeating.
// With attempts = 3 it is retried twice and the third failure is thrown; a value of 1 or less
// means a single try.
void inTransaction(Connection& c, Connection::Isolation isolation, const std::function<void()>& body, int attempts) {
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction t(c, isolation);
            body();
            // A serialization failure may appear only at commit, so this call lies inside the try
            // as well. When it or body throws, t is destroyed before the catch block runs, so no
            // transaction is held open during the wait.
            t.commit();
            return;
        } catch (const core::LibraryError& e) {
            const QByteArray state = unpackSqlState(e.code());
            // Only serialization failures and deadlocks are repeated. A lock timeout and a lost
            // connection go straight to the caller.
            const bool retry = e.code() != 0 && (state == "40001" || state == "40P01");
            if (!retry || attempt >= attempts) throw;
            // Give way briefly, a little longer each time, never in step
            // with the desk that won.
            QThread::msleep(10 * attempt + QRandomGenerator::global()->bounded(40));
        }
    }
}

}  // namespace engines::postgres
