// The start-up access codes of a desk. The default code and the master
// code are workstation settings (HM.db3), not values built into the
// program; the master code is kept only as a salted hash.
#pragma once

#include <QString>

namespace store { class Connection; }

namespace AccessCodes {
// Seeds the settings with the delivered values when they are missing.
void ensure(store::Connection& hm);
QString defaultCode(store::Connection& hm);            // four digits
bool isMasterCode(store::Connection& hm, const QString& entered);
// A stored code of this five-digit value means "use the default code".
constexpr int kDefaultMarker = 99999;
}  // namespace AccessCodes
