// The print of 貸出統計: A4 portrait pages titled "貸出統計 ○○年度" with the
// organisation's name, the chart of the loans per month, then the four
// tables with their totals, and the page number at the foot of each page.
#pragma once

#include "core/Statistics.h"
#include "printing/Report.h"

namespace reports {

report::Report statisticsReport(const core::YearFigures& f, const QString& meisyou);

}  // namespace reports
