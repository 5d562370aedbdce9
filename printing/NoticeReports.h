// The two prints of the reservation notice window: the reserver list of a
// title (template 1, "図書の予約者一覧") and the pick-up notice for one
// reservation (template 2, "予約図書の連絡"), two copies on one page.
#pragma once

#include "printing/Report.h"
#include "core/Records.h"

namespace printing {

// rows: the window's query, oldest first; current: the row selected in the
// list, whose title heads the page (-1: none). userScheme decides the
// column 利用者番号.
report::Report reserverList(const core::Rows& rows, int current, int userScheme);

// row: the reservation selected in the list. printTitle false ("しない")
// leaves the title out of the upper copy only.
report::Report reservationNotice(const core::Row& row, int userScheme, bool printTitle);

}  // namespace printing
