// The tables of the library's lending rules (core/LendingRules.h), made by
// a step of the versioned schema on the file and on the server alike.
#pragma once

namespace engines {

class Db;

// KashiSettei (the shared settings of lending, one row per setting),
// Kyukanbi (the librarian's ranges of closed or open days), KashiGroup (the
// groups of users with their loan rule) and KashiGroupSyozoku (each 所属 in
// one group at most).
void lendingRulesTables(Db& db);

}  // namespace engines
