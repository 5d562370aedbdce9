// The reservation list shared by the tabs "予約" and "予約状況" and by the
// reservation list print: every reservation with the current data of its
// user, its book and the open loan of that book. Each use chooses which
// reservations it shows (core::ReservationQuery); the engine writes the
// statement.
#pragma once

#include "core/ListSort.h"
#include "core/ReservationBook.h"

namespace core {

struct ReservationList {
    bool isSet = false;      // false until a list has been chosen
    ReservationQuery query;  // the list of the last use

    static ReservationList of(const ReservationQuery& query) { return ReservationList{true, query}; }

    // Reads the list; the rows come in the order of the column-title sort
    // when one is set.
    Rows open(ReservationBook& reservations, const ListSort& sort, int userScheme) const;
};

}  // namespace core
