// The outstanding-loans grids of the lending tab (DBGrid3) and the returns
// tab (DBGrid4): the same columns, and a loan whose due date is before
// today (per the desk's clock) drawn black on #FF8080.
#pragma once

#include <QString>

class Clock;
class QWidget;
namespace ui {
class ResultGrid;
}

namespace circulation {

ui::ResultGrid* makeLoansGrid(const QString& name, const Clock& clock, QWidget* parent);

}  // namespace circulation
