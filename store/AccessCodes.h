// The start-up access codes of a desk. No code is built into the program:
// the default code is a workstation setting (HM.db3), a desk's master code
// a workstation setting kept only as a slow hash, and the library's master
// code a setting of the shared library (below).
//
// The desk's codes live in the row ID 51 of the workstation table Regist,
// which the desk uses for nothing else: S1 holds the default code as plain
// text (the access code window shows it anyway), S2 a master code set for
// this desk as libsodium's crypto_pwhash string (empty: none; an older
// "salt$hexdigest" SHA-256 form is still read).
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
// The desk's own start-up code (Head.PM5) is kept only as the slow hash
// below, like the master codes. The default code applies when none is set
// (NULL, 0 or the marker). A clear number an older version kept is still
// checked as it must be typed (at least four digits with leading zeros)
// until the schema step hashes it (hashDeskCodeInClear), so that a file the
// desk may not change does not lock anyone out.
bool isDeskCode(store::Connection& hm, const QString& entered);
// The stored form of a new desk code.
QString deskCodeValue(const QString& code);
// The schema step: a clear code in the settings record becomes its slow
// hash; writes nothing otherwise.
void hashDeskCodeInClear(store::Connection& hm);
// A stored code of this five-digit value means "use the default code".
constexpr int kDefaultMarker = 99999;

// The Regist row that holds the codes.
constexpr int kRegistRow = 51;
// Replaces this desk's master code (the slow hash, a fresh salt each time).
void setMasterCode(store::Connection& hm, const QString& code);
// The stored form of a code under a salt: "salt$hexdigest".
QString hashCode(const QString& salt, const QString& code);

// ---- The library's master code -------------------------------------------
// A setting of the shared library itself (table AccessCode, row 1), kept
// only as libsodium's crypto_pwhash string (a salted, deliberately slow
// hash): nothing of it is built into the program, and a desk started in an
// empty folder meets the same code as every other desk of the library.
bool hasLibraryCode(store::Connection& library);
// The stored hash itself; empty when the library has no code.
QString libraryCodeHash(store::Connection& library);
bool isLibraryCode(store::Connection& library, const QString& entered);
// Replaces it (kivo-library reset-code, by whoever may write the library).
void setLibraryCode(store::Connection& library, const QString& code);
// A master code has at least eight characters: four digits fall to a
// search even through the slow hash.
bool acceptableMasterCode(const QString& code);
QString masterCodeRule();
// The slow hash of any code as crypto_pwhash stores it, and its check.
QString slowHash(const QString& code);
bool matchesSlowHash(const QString& stored, const QString& entered);
}  // namespace AccessCodes
