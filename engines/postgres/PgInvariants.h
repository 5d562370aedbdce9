// The library's invariants on the server, the same rules the stress tool
// checks on the file (tools/stress/Invariants): the loan flags and counts
// agree with the ledger, the ledger's flags and dates agree with each
// other, and the reserved flags agree with the reservations.
#pragma once

#include <QStringList>

namespace engines::postgres {

class Connection;

// One line per broken rule and row involved; empty when every rule holds.
// Runs in one REPEATABLE READ snapshot of its own, or inside the caller's
// transaction when one is open (so that a move checks what it is about to
// commit).
QStringList checkInvariants(Connection& c);

}  // namespace engines::postgres
