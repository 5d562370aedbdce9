// The librarian's choices of データ取り込み for this desk: which header of
// a school's file is which field, per kind (図書, 利用者), kept in the
// workstation settings (HM.db3, Regist row 52: strtxt the books' choices,
// image the users'), so that next April's roster from the same school
// system reads the same way.
#pragma once

#include <QString>

namespace store { class Connection; }

namespace ImportChoices {
constexpr int kRegistRow = 52;
// Empty when none was kept.
QString read(store::Connection& hm, bool users);
void write(store::Connection& hm, bool users, const QString& text);
}  // namespace ImportChoices
