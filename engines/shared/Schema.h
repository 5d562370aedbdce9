// The library's layout as numbered steps, written once for both engines
// (with Db's dialect texts where the file and the server differ), and the
// versions reached stored in the library itself (table SchemaVersion, a
// row per step applied with what it made and when), on the file and on the
// server alike.
//
// The tables every library had before versions were kept are made by each
// engine's first schema pass (store/U_MakeTable.* on the file, with its
// probes for the older layouts; engines/postgres/PgSchema.* on the server);
// that layout is version 1. Every later table, column or index is a step
// here, applied in order at the desk's start and by `kivo-library
// upgrade`. A step never changes what an earlier step wrote in a way an
// older desk could not read.
#pragma once

#include <QString>
#include <vector>

namespace engines {

class Db;

namespace schema {

struct Step {
    int version;
    const char* what;  // for the log and the administrator's report
    void (*apply)(Db&);
};

// Every step in the order of its version (ascending, no version twice).
const std::vector<Step>& steps();

// The version this desk's steps reach.
int deskVersion();

// The version the library has reached; 0 when it carries none yet.
int storedVersion(Db& db);

// Applies every step above the library's version, each in a transaction of
// its own that records the new version, so a library is never left between
// two versions. Two desks starting at once: the second finds the steps
// done (the file's write lock, the server's advisory lock). Returns the
// number of steps applied.
int upgrade(Db& db);

// The server's indexes for the desk's look-ups (the file's first pass
// makes the file's), each IF NOT EXISTS: a step of the schema, and again
// after a server library got a missing table back.
void makeLookupIndexes(Db& db);

}  // namespace schema
}  // namespace engines
