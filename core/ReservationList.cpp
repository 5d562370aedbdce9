/*
 * Each open reads the reservations afresh and sorts them in memory; a memo finds its reservation
 * by book and number together.
 */
#include "core/ReservationList.h"

namespace core {

Rows ReservationList::open(ReservationBook& reservations, const ListSort& sort, int userScheme) const {
    return sort.apply(reservations.list(query), userScheme);
}

void ReservationList::storeMemo(ReservationBook& reservations, const Row& row, const QString& memo) {
    reservations.storeMemo(row.integer(QStringLiteral("Book_ID")), row.integer(QStringLiteral("yoyaku_No")), memo);
}

}  // namespace core
