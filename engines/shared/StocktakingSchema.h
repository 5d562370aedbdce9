// The tables of stocktaking (蔵書点検), a step of the versioned schema.
#pragma once

namespace engines {

class Db;

// Tenken (one row per stocktaking, at most one open: a unique index on the
// open ones), TenkenSeen (one row per stocktaking and book seen: the key
// tells a repeat from any desk), TenkenUnknown (labels the catalogue does
// not know, per stocktaking) and FumeiBook (the books marked lost).
void stocktakingTables(Db& db);

}  // namespace engines
