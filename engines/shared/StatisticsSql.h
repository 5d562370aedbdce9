// The school year's figures (貸出統計) written once for both engines over
// engines::Db: every count is made by SQL over the year's ledger rows, in
// one snapshot. The file's statements stay word for word; the server's
// dialect reads its days as dates (the file's DATE() and substr of the
// month), its class codes as numbers and its NDC numbers as numbers or
// NULL, and orders texts in byte order as the file does.
#pragma once

#include "core/Statistics.h"

namespace engines {

class Db;

namespace shared {

class StatisticsSql : public core::Statistics {
public:
    explicit StatisticsSql(Db& db) : db_(db) {}

    core::YearFigures schoolYear(const core::SchoolYear& year) override;

private:
    Db& db_;
};

}  // namespace shared
}  // namespace engines
