// The desk's two list prints of the circulation window: the daily lending
// or return list (frxReport3) and the reservation list (frxReport2).
#pragma once

#include "printing/Report.h"
#include "core/Records.h"

namespace printing {

// The texts the daily list's program sets before each run.
struct DailyListTexts {
    QString memo_title;     // "貸出図書一覧表 " or "返却図書一覧表 "
    QString memo_hani;      // "貸出期日 2025/06/01 ～ 2025/06/10"
    QString kashidashinin;  // "利用者人数 3"
    QString meisyou;        // the school or library (Head.meisyou)
};

// rows: the daily list statement's rows in their order.
report::Report dailyList(const core::Rows& rows, const DailyListTexts& texts);

// rows: the reservation list as the tab shows it, in its order.
report::Report reservationList(const QVector<core::Row>& rows, const QString& meisyou);

}  // namespace printing
