// The columns that both reservation grids show the same way.
#pragma once

#include "ui/ResultGrid.h"

class DeskServices;

namespace reservations::columns {

ui::GridColumn reservedAt();          // 予約日時, centred
ui::GridColumn userNumber(DeskServices& desk);  // 利用者番号 by the desk's user-number scheme, centred
ui::GridColumn reserver();            // 予約者
ui::GridColumn memo();                // メモ, the one editable column, 40 characters

}  // namespace reservations::columns
