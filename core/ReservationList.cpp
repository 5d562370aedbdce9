/*
 * Reads the stored query's rows, then passes them through the sort.
 */
#include "core/ReservationList.h"

namespace core {

Rows ReservationList::open(ReservationBook& reservations, const ListSort& sort, int userScheme) const {
    return sort.apply(reservations.list(query), userScheme);
}

}  // namespace core
