// The library as the desk sees it, whatever holds it (the library file, a
// database server): one object per desk, made by the composition root
// with the engine the settings record names, giving the desk's operations
// grouped by record kind. No engine type, no SQL text and no connection
// appears here; a failure reaches core as core::LibraryError.
#pragma once

#include <functional>

#include <memory>

#include "core/Books.h"
#include "core/Borrowers.h"
#include "core/DailyLists.h"
#include "core/LibraryError.h"
#include "core/Loans.h"
#include "core/Options.h"
#include "core/ReservationBook.h"
#include "core/SettingsRecord.h"
#include "core/WorkList.h"
#include "core/Renewal.h"
#include "core/Overdue.h"
#include "core/StocktakingRecords.h"
#include "core/LendingRules.h"
#include "core/HoldShelf.h"

namespace core {

// A write that must happen wholly or not at all. The operations of the
// groups called while it is open belong to it. Leaving it without commit
// rolls back.
class WriteSession {
public:
    virtual ~WriteSession() = default;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Commits, and where a look-up costs a round trip the look-ups
    // `readsAfter` makes (what the window shows next) travel with the
    // commit and answer their callers once, as Library::readAhead's do.
    // Only the commit's own failure is thrown: a look-up that fails after
    // it is left to its caller. An engine whose look-ups cost nothing
    // commits and the callers read as before.
    virtual void commitAndReadAhead(const std::function<void()>& readsAfter) {
        (void)readsAfter;
        commit();
    }
};
class Statistics;
class Imports;

class Library {
public:
    virtual ~Library() = default;

    // How a write session starts. Probed first tries a one-row write that
    // fails at once while another desk holds the library's write lock,
    // before anything else is done.
    enum class WriteStart { Plain, Probed };
    // Holds the library's write lock from its first read on.
    virtual std::unique_ptr<WriteSession> beginWrite(WriteStart start = WriteStart::Plain) = 0;

    // Each group of operations, with its interface in a header of its own
    // under core/.
    virtual Borrowers& borrowers() = 0;
    virtual Books& books() = 0;
    virtual Loans& loans() = 0;
    virtual ReservationBook& reservations() = 0;
    virtual DailyLists& dailyLists() = 0;
    virtual Options& options() = 0;
    virtual WorkList& workList() = 0;
    virtual SettingsRecord& settingsRecord() = 0;

    // 延長: renewing a loan, and the library's limit of renewals.
    virtual Renewals& renewals() = 0;

    // Overdue loans by class, the reminders sent, the counter's count.
    virtual Overdue& overdue() = 0;

    // The school year's figures (貸出統計): core/Statistics.h.
    virtual Statistics& statistics() = 0;

    // データ取り込み, the new school year, cards and labels: core/Imports.h.
    virtual Imports& imports() = 0;
    // The hold shelf (取り置き) and the retention of reading records.
    virtual HoldShelf& holdShelf() = 0;

    // The desk's own text for the latest failure it recognised (the file
    // out of reach, a full disk, a damaged file), once; empty otherwise, and
    // the window shows its own message. An engine that recognises none
    // keeps the default.
    virtual QString takeFaultMessage() { return QString(); }

    // 蔵書点検: the stocktakings, the books seen in each, the lost marks
    // (core/StocktakingRecords.h).
    virtual StocktakingRecords& stocktaking() = 0;
    // 休館日カレンダー, the loan rules by group and the overdue settings:
    // core/LendingRules.h.
    virtual LendingRules& lendingRules() = 0;

    // The reads of one counter action made together: the look-ups `reads`
    // makes are sent at once (one round trip to a server) and each
    // caller's identical look-up that follows is answered from them, once,
    // until anything is written or a write session ends. An engine
    // whose look-ups cost no round trip (the file) does nothing, and the
    // callers read as before.
    virtual void readAhead(const std::function<void()>& reads) { (void)reads; }
};

}  // namespace core
