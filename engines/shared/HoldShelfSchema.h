// The tables of the hold shelf (取り置き) and of the retention of reading
// records, one step of the versioned schema (engines/shared/Schema.cpp).
#pragma once

namespace engines {

class Db;

namespace schema {

// torioki: one row per copy kept on the hold shelf, naming the reservation
// it is kept for; HoldSettings: the library's 取り置き日数 and
// 貸出記録の保存期間, and the day reading records were last forgotten;
// YearReaders: which users borrowed in a school year, without any title,
// so that the year's count of borrowers survives forgetting; and on the
// ledger the class, grade and registration a forgotten row keeps, and the
// day it was forgotten.
void holdShelfTables(Db& db);

}  // namespace schema
}  // namespace engines
