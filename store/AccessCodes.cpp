#include "store/AccessCodes.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include "store/HeadRecord.h"
#include "store/Sql.h"

namespace AccessCodes {
namespace {
// The values a desk is delivered with. The master code is shipped only as
// its hash, so the code itself appears nowhere in the program.
const QString kDeliveredDefault = QStringLiteral("1234");
const QString kDeliveredMasterHash = QStringLiteral(
    "b7786359b1f4a1d6$1e809fdbe12bf0bdc37dc47181132b936a45032730dd0e24599329d77a9e2c92");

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
    if (!readColumn(hm, QStringLiteral("S1")).isEmpty() && !readColumn(hm, QStringLiteral("S2")).isEmpty()) return;
    store::Params p = rowParam();
    p.insert(QStringLiteral("S1"), kDeliveredDefault);
    p.insert(QStringLiteral("S2"), kDeliveredMasterHash);
    // A half-written row gets the missing value back, so that nobody is
    // locked out by an empty code.
    hm.execute(QStringLiteral(
                   "INSERT OR IGNORE INTO Regist (ID, S1, S2) VALUES (:ID, :S1, :S2);"
                   "UPDATE Regist SET S1=:S1 WHERE ID=:ID AND (S1 IS NULL OR S1='');"
                   "UPDATE Regist SET S2=:S2 WHERE ID=:ID AND (S2 IS NULL OR S2='')"),
               p);
}

// Reading the codes never writes: a missing value reads as the delivered one.
QString defaultCode(store::Connection& hm) {
    const QString code = readColumn(hm, QStringLiteral("S1"));
    return code.isEmpty() ? kDeliveredDefault : code;
}

bool isMasterCode(store::Connection& hm, const QString& entered) {
    if (entered.isEmpty()) return false;
    QString stored = readColumn(hm, QStringLiteral("S2"));
    if (stored.isEmpty()) stored = kDeliveredMasterHash;
    const int dollar = stored.indexOf(QLatin1Char('$'));
    if (dollar <= 0) return false;
    return hashCode(stored.left(dollar), entered).compare(stored, Qt::CaseInsensitive) == 0;
}

void setMasterCode(store::Connection& hm, const QString& code) {
    ensure(hm);
    const quint64 r = QRandomGenerator::system()->generate64();
    const QString salt = QStringLiteral("%1").arg(r, 16, 16, QLatin1Char('0'));
    store::Params p = rowParam();
    p.insert(QStringLiteral("S2"), hashCode(salt, code));
    hm.execute(QStringLiteral("UPDATE Regist SET S2=:S2 WHERE ID=:ID"), p);
}
QString storedCode(store::Connection& hm) {
    const qint64 pm5 = HeadRecord::integer(hm, QStringLiteral("PM5"));
    const QString stored = QString::asprintf("%.4lld", static_cast<long long>(pm5));
    // No code set, or the marker for "the default applies".
    if (stored == QLatin1String("0000") || pm5 == kDefaultMarker) return defaultCode(hm);
    return stored;
}

}  // namespace AccessCodes
