// The library's writes that are not the counter's, each run by core on one
// write session (core::Library::beginWrite), as the lending is: the
// reminders of the overdue slips, a reservation's memo, and the settings
// that live in the library and so are shared by every desk (the embargo
// of new books, 延長回数). A window calls these, never the group itself.
#pragma once

#include <QDate>
#include <QVector>
#include <optional>

#include "core/Library.h"
#include "core/Rows.h"

namespace core {

// One reminder for each loan, dated day: all or none.
void recordReminders(Library& library, const QVector<qint64>& loanIds, const QDate& day);

// A memo edited in a row of a reservation list (Book_ID, yoyaku_No) back
// to its reservation.
void storeReservationMemo(Library& library, const Row& row, const QString& memo);

// The library-wide settings a desk changed; what is not set stays as
// another desk may have set it meanwhile.
struct SharedSettingsChange {
    bool embargoChanged = false;
    std::optional<qint64> embargoDays;  // none: no embargo
    std::optional<int> renewalLimit;    // set: 延長回数 changed
    std::optional<bool> overdueRenewal;  // set: 延滞中の本の延長 changed (true: 許可する)
    bool any() const { return embargoChanged || renewalLimit.has_value() || overdueRenewal.has_value(); }
};
void storeSharedSettings(Library& library, const SharedSettingsChange& change);

}  // namespace core
