// The start-up access codes of a desk. The default code and the master
// code are workstation settings (HM.db3), not values built into the
// program; the master code is kept only as a salted hash.
//
// They live in the row ID 51 of the workstation table Regist, which the
// desk uses for nothing else: S1 holds the default code as plain text (the
// access code window shows it anyway), S2 the master code as
// "salt$hexdigest", the hex SHA-256 of the salt followed by the code.
#pragma once

#include <QString>

namespace store { class Connection; }

namespace AccessCodes {
// Seeds the settings with the delivered values when they are missing
// (the schema step of the workstation database does it); writes nothing
// when both are there.
void ensure(store::Connection& hm);
// Reading never writes: a missing value reads as the delivered one.
QString defaultCode(store::Connection& hm);            // four digits
bool isMasterCode(store::Connection& hm, const QString& entered);
// The stored access code (Head.PM5) as it must be typed: at least four
// digits with leading zeros; the default code when none is set (NULL, 0
// or the marker).
QString storedCode(store::Connection& hm);
// A stored code of this five-digit value means "use the default code".
constexpr int kDefaultMarker = 99999;

// The Regist row that holds the codes.
constexpr int kRegistRow = 51;
// Replaces the master code (a fresh salt each time).
void setMasterCode(store::Connection& hm, const QString& code);
// The stored form of a code under a salt: "salt$hexdigest".
QString hashCode(const QString& salt, const QString& code);
}  // namespace AccessCodes
