// The school year's figures from the SQLite file: every count is made by
// SQL over the year's ledger rows, which the index on DATE(kashidashibi)
// finds without reading the rest of the ledger.
#pragma once

#include "core/Statistics.h"

class TDM;

namespace engines::sqlite {

class SqliteStatistics : public core::Statistics {
public:
    explicit SqliteStatistics(TDM& dm);

    core::YearFigures schoolYear(const core::SchoolYear& year) override;

private:
    TDM& dm_;
};

}  // namespace engines::sqlite
