// The control barcode sheet (frxReport1): the code words that steer the
// desk from the barcode reader (the two screens, lending and cancel, and
// renewal), with their captions, on one A4 page.
#pragma once

#include "printing/Report.h"

namespace printing {

// Narrow bar of the control codes: two screen pixels (magnification 2).
inline constexpr double ControlModuleMm = 2 * 25.4 / 96;

report::Report controlSheet();

}  // namespace printing
