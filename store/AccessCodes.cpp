#include "store/AccessCodes.h"

#include "store/Sql.h"

namespace AccessCodes {
void ensure(store::Connection&) {}
QString defaultCode(store::Connection&) { return QStringLiteral("1234"); }
bool isMasterCode(store::Connection&, const QString&) { return false; }
}  // namespace AccessCodes
