// The workstation setting "音を鳴らす" (初期設定): whether the desk sounds when
// a book is lent or returned and when a scan is refused. It lives with the
// desk's window options, row 50 of the workstation table Regist, column P4:
// empty or 0 sounds (the default), 1 is silent.
#pragma once

namespace store {
class Connection;
}

namespace SoundSetting {

bool read(store::Connection& hm);
void write(store::Connection& hm, bool on);

}  // namespace SoundSetting
