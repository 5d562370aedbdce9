/*
 * Each function opens one write session, calls the library's groups while it is open and commits
 * last, so an exception on the way leaves the session uncommitted and rolls back.
 */
#include "core/LibraryWrites.h"

#include "core/Options.h"
#include "core/Overdue.h"
#include "core/Renewal.h"
#include "core/ReservationBook.h"

namespace core {

void recordReminders(Library& library, const QVector<qint64>& loanIds, const QDate& day) {
    // Returning before beginWrite keeps an empty list from taking the write lock.
    if (loanIds.isEmpty()) return;
    const std::unique_ptr<WriteSession> session = library.beginWrite();
    library.overdue().recordReminders(loanIds, day);
    session->commit();
}

void storeReservationMemo(Library& library, const Row& row, const QString& memo) {
    const std::unique_ptr<WriteSession> session = library.beginWrite();
    library.reservations().storeMemo(row.integer(QStringLiteral("Book_ID")), row.integer(QStringLiteral("yoyaku_No")), memo);
    session->commit();
}

void storeSharedSettings(Library& library, const SharedSettingsChange& change) {
    if (!change.any()) return;
    const std::unique_ptr<WriteSession> session = library.beginWrite();
    // The separate flag is needed because an empty embargoDays is itself a value to store.
    if (change.embargoChanged) library.options().storeEmbargoDays(change.embargoDays);
    if (change.renewalLimit) library.renewals().setLimit(*change.renewalLimit);
    if (change.overdueRenewal) library.options().storeOverdueRenewal(*change.overdueRenewal);
    session->commit();
}

}  // namespace core
