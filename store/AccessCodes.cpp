#include "store/AccessCodes.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <sodium.h>

#include "store/HeadRecord.h"
#include "store/Sql.h"

namespace AccessCodes {
namespace {
// The default start-up code a desk is delivered with (shown in the access
// code window anyway). No master code is built in: a master code is a
// setting, of the library (AccessCode) or of this desk (set here).
const QString kDeliveredDefault = QStringLiteral("1234");

store::Params rowParam() { return {{QStringLiteral("ID"), qint64(kRegistRow)}}; }

QString readColumn(store::Connection& hm, const QString& column) {
    store::Rows r = hm.query(QStringLiteral("SELECT %1 FROM Regist WHERE ID=:ID").arg(column), rowParam());
    return r.isEmpty() ? QString() : r.first().text(0);
}
}  // namespace

QString hashCode(const QString& salt, const QString& code) {
    const QByteArray digest =
        QCryptographicHash::hash((salt + code).toUtf8(), QCryptographicHash::Sha256).toHex();
    return salt + QLatin1Char('$') + QString::fromLatin1(digest);
}

void ensure(store::Connection& hm) {
    // Only a missing value is written: a desk whose codes are in place
    // starts without writing, even from a file it may not change.
    if (!readColumn(hm, QStringLiteral("S1")).isEmpty()) return;
    store::Params p = rowParam();
    p.insert(QStringLiteral("S1"), kDeliveredDefault);
    // A half-written row gets the missing value back, so that nobody is
    // locked out by an empty code.
    hm.execute(QStringLiteral(
                   "INSERT OR IGNORE INTO Regist (ID, S1) VALUES (:ID, :S1);"
                   "UPDATE Regist SET S1=:S1 WHERE ID=:ID AND (S1 IS NULL OR S1='')"),
               p);
}

// Reading the codes never writes: a missing value reads as the delivered one.
QString defaultCode(store::Connection& hm) {
    const QString code = readColumn(hm, QStringLiteral("S1"));
    return code.isEmpty() ? kDeliveredDefault : code;
}

bool isMasterCode(store::Connection& hm, const QString& entered) {
    if (entered.isEmpty()) return false;
    const QString stored = readColumn(hm, QStringLiteral("S2"));
    if (stored.isEmpty()) return false;  // none set: there is no master code
    if (stored.startsWith(QLatin1Char('$'))) return matchesSlowHash(stored, entered);
    const int dollar = stored.indexOf(QLatin1Char('$'));
    if (dollar <= 0) return false;
    return hashCode(stored.left(dollar), entered).compare(stored, Qt::CaseInsensitive) == 0;
}

void setMasterCode(store::Connection& hm, const QString& code) {
    ensure(hm);
    store::Params p = rowParam();
    p.insert(QStringLiteral("S2"), slowHash(code));
    hm.execute(QStringLiteral("UPDATE Regist SET S2=:S2 WHERE ID=:ID"), p);
}
namespace {
// Head.PM5 as stored: NULL, the slow hash (text), or an older clear number.
QVariant storedDeskCode(store::Connection& hm) {
    const store::Rows r = HeadRecord::read(hm, {QStringLiteral("PM5")});
    return r.isEmpty() ? QVariant() : r.first().value(0);
}
bool isHash(const QVariant& v) { return store::Row::asText(v).startsWith(QLatin1Char('$')); }
// No code set, or the marker for "the default applies".
bool meansDefault(const QVariant& v) {
    if (v.isNull() || store::Row::asText(v).isEmpty()) return true;
    if (isHash(v)) return false;
    const qint64 n = store::Row::asInteger(v);
    return n == 0 || n == kDefaultMarker;
}
}  // namespace

bool isDeskCode(store::Connection& hm, const QString& entered) {
    if (entered.isEmpty()) return false;
    const QVariant stored = storedDeskCode(hm);
    if (meansDefault(stored)) return entered == defaultCode(hm);
    if (isHash(stored)) return matchesSlowHash(store::Row::asText(stored), entered);
    return entered == QString::asprintf("%.4lld", static_cast<long long>(store::Row::asInteger(stored)));
}

QString deskCodeValue(const QString& code) { return slowHash(code); }

void hashDeskCodeInClear(store::Connection& hm) {
    const QVariant stored = storedDeskCode(hm);
    if (meansDefault(stored) || isHash(stored)) return;
    const QString clear = QString::asprintf("%.4lld", static_cast<long long>(store::Row::asInteger(stored)));
    HeadRecord::write(hm, {{QStringLiteral("PM5"), deskCodeValue(clear)}});
}

}  // namespace AccessCodes

namespace AccessCodes {

QString slowHash(const QString& code) {
    if (sodium_init() < 0) throw store::DbError(QStringLiteral("libsodium cannot start"));
    const QByteArray utf8 = code.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw store::DbError(QStringLiteral("out of memory while hashing the code"));
    return QString::fromLatin1(out);
}

bool matchesSlowHash(const QString& stored, const QString& entered) {
    if (stored.isEmpty() || sodium_init() < 0) return false;
    const QByteArray s = stored.toLatin1();
    const QByteArray e = entered.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), e.constData(), static_cast<unsigned long long>(e.size())) == 0;
}

namespace {
QString libraryHash(store::Connection& library) {
    if (!library.hasTable(QStringLiteral("AccessCode"))) return QString();
    return store::Row::asText(library.scalar(QStringLiteral("SELECT Hash FROM AccessCode WHERE ID=1")));
}
}  // namespace

bool hasLibraryCode(store::Connection& library) { return !libraryHash(library).isEmpty(); }

QString libraryCodeHash(store::Connection& library) { return libraryHash(library); }

bool isLibraryCode(store::Connection& library, const QString& entered) {
    return !entered.isEmpty() && matchesSlowHash(libraryHash(library), entered);
}

void setLibraryCode(store::Connection& library, const QString& code) {
    const QString hash = slowHash(code);
    library.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS AccessCode (ID INTEGER PRIMARY KEY, Hash TEXT NOT NULL);"
                                   "INSERT OR REPLACE INTO AccessCode (ID, Hash) VALUES (1, :h)"),
                    {{QStringLiteral("h"), hash}});
}

bool acceptableMasterCode(const QString& code) { return code.size() >= 8; }

QString masterCodeRule() { return QStringLiteral("マスターコードは8文字以上にしてください。"); }

}  // namespace AccessCodes
