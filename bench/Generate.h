// Deterministic libraries for the benchmark: about 2 000 users, 50 000
// copies of 20 000 titles (copies of a title share its ISBN), ten years of
// ledger rows of which a few hundred are still open, and 2 000
// reservations. The schema is the desk's own (its schema pass makes it);
// the rows go in through the SQLite C API in one transaction.
#pragma once

#include <QString>

namespace bench {

struct LibraryShape {
    qint64 ledgerRows = 10000;
    int users = 2000;
    int copies = 50000;
    int titles = 20000;
    int openLoans = 300;
    int reservations = 2000;
};

// Writes <file>, a library database of the given shape. The ledger's dates
// run from 2015-06-11 to 2025-06-10, the desk's clock in the benchmark.
// Throws std::runtime_error on failure.
void generateLibrary(const QString& file, const LibraryShape& shape);

}  // namespace bench
