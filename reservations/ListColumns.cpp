/*
 * Builds column descriptions for the reservation grids; each call returns a new GridColumn, so a
 * caller can change its own copy.
 */
#include "reservations/ListColumns.h"

#include "ui/DeskServices.h"
#include "core/Borrowers.h"
#include "core/ListSort.h"

namespace reservations::columns {

ui::GridColumn reservedAt() {
    return {QStringLiteral("yoyakuDTime"), QStringLiteral("予約日時"), 160, Qt::AlignCenter};
}

ui::GridColumn userNumber(DeskServices& desk) {
    ui::GridColumn c{core::ListSort::UserNumberField, QStringLiteral("利用者番号"), 90, Qt::AlignCenter};
    // The scheme is read from the desk at each evaluation, so the desk must outlive the column.
    c.calc = [&desk](const core::Row& r) { return core::userNumber(desk.settings.userScheme, r); };
    return c;
}

ui::GridColumn reserver() { return {QStringLiteral("NAME"), QStringLiteral("予約者"), 180}; }

ui::GridColumn memo() {
    ui::GridColumn c{QStringLiteral("Memo"), QStringLiteral("メモ")};
    c.editable = true;
    c.maxLength = 40;
    return c;
}

}  // namespace reservations::columns
