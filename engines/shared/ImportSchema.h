// The school's roster beside the user table: what a school's roster gives
// and the desk's Name lacks (学年, 組, 番号, ふりがな), and whether the
// pupil has left (卒業・転出) and since when. A table of its own by
// NAME_ID, so that Name keeps the columns every older desk and catalogue
// tool reads.
#pragma once

namespace engines {

class Db;

void rosterTables(Db& db);

}  // namespace engines
