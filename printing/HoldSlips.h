// 取り置き票: the slip for the homeroom teacher that a pupil's reserved book
// has come back and waits on the hold shelf until its deadline. Three slips
// on an A4 page, cut along the dash-dot lines; slips of one class follow
// each other, so the slips for a class are printed at once.
#pragma once

#include <QVector>

#include "core/Holds.h"
#include "printing/Report.h"

class DeskServices;
class QWidget;

namespace printing {

// "2025年6月17日（火）"
QString deadlineText(const QDate& day);

report::Report holdSlips(const QVector<core::HoldSlip>& slips, const QString& libraryName);

// Shows the slips in the preview; nothing without slips.
void printHoldSlips(DeskServices& desk, QWidget* parent, const QVector<core::HoldSlip>& slips);

}  // namespace printing
