/*
 * Binds the groups to one library connection and hands out the desk's own parts from the
 * workstation file.
 */
#include "engines/shared/GroupsLibrary.h"

#include "engines/shared/Db.h"

#include "core/SettingsRecord.h"
#include "core/WorkList.h"

namespace engines::shared {

// The options group must read the member workstation_, as the parameter has been moved from by
// then; workstation_ is declared before options_ and so is ready. Its options pointer must not be
// null.
GroupsLibrary::GroupsLibrary(Db& db, Workstation workstation)
    : db_(db),
      workstation_(std::move(workstation)),
      borrowers_(db),
      books_(db),
      loans_(db),
      reservations_(db),
      dailyLists_(db),
      options_(db, *workstation_.options),
      renewals_(db),
      overdue_(db),
      statistics_(db),
      imports_(db),
      stocktaking_(db),
      lendingRules_(db),
      holdShelf_(db) {}

GroupsLibrary::~GroupsLibrary() = default;

core::WorkList& GroupsLibrary::workList() { return *workstation_.workList; }
core::SettingsRecord& GroupsLibrary::settingsRecord() { return *workstation_.settingsRecord; }

void GroupsLibrary::readAhead(const std::function<void()>& reads) { db_.readAhead(reads); }

}  // namespace engines::shared
