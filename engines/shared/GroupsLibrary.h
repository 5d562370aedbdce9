// Every group of core::Library written once for both engines, over the
// engine's library connection (engines::Db) and the desk's own parts in the
// workstation file (the work list, the settings record, the window
// options), which every engine keeps in HM.db3. An engine's library
// derives from it and adds only what is its own: the write session with
// the library's write lock, and its connection.
#pragma once

#include <memory>

#include "core/Library.h"
#include "engines/shared/CounterSql.h"
#include "engines/shared/DailyListsSql.h"
#include "engines/shared/HoldShelfSql.h"
#include "engines/shared/ImportsSql.h"
#include "engines/shared/LendingRulesSql.h"
#include "engines/shared/OptionsSql.h"
#include "engines/shared/OverdueSql.h"
#include "engines/shared/RenewalsSql.h"
#include "engines/shared/ReservationsSql.h"
#include "engines/shared/StatisticsSql.h"
#include "engines/shared/StocktakingSql.h"

namespace engines::shared {

// The desk's own parts, kept in the workstation file.
struct Workstation {
    std::unique_ptr<DeskSide> options;
    std::unique_ptr<core::WorkList> workList;
    std::unique_ptr<core::SettingsRecord> settingsRecord;
};

class GroupsLibrary : public core::Library {
public:
    // db may be a member of the derived class not made yet: the groups
    // only keep the reference until they are first asked.
    GroupsLibrary(Db& db, Workstation workstation);
    ~GroupsLibrary() override;

    core::Borrowers& borrowers() override { return borrowers_; }
    core::Books& books() override { return books_; }
    core::Loans& loans() override { return loans_; }
    core::ReservationBook& reservations() override { return reservations_; }
    core::DailyLists& dailyLists() override { return dailyLists_; }
    core::Options& options() override { return options_; }
    core::WorkList& workList() override;
    core::SettingsRecord& settingsRecord() override;
    core::Renewals& renewals() override { return renewals_; }
    core::Overdue& overdue() override { return overdue_; }
    core::Statistics& statistics() override { return statistics_; }
    core::Imports& imports() override { return imports_; }
    core::StocktakingRecords& stocktaking() override { return stocktaking_; }
    core::LendingRules& lendingRules() override { return lendingRules_; }
    core::HoldShelf& holdShelf() override { return holdShelf_; }
    void readAhead(const std::function<void()>& reads) override;

private:
    Db& db_;
    Workstation workstation_;
    BorrowersSql borrowers_;
    BooksSql books_;
    LoansSql loans_;
    ReservationsSql reservations_;
    DailyListsSql dailyLists_;
    OptionsSql options_;
    RenewalsSql renewals_;
    OverdueSql overdue_;
    StatisticsSql statistics_;
    engines::ImportsSql imports_;
    engines::StocktakingSql stocktaking_;
    engines::LendingRulesSql lendingRules_;
    engines::HoldShelfSql holdShelf_;
};

}  // namespace engines::shared
