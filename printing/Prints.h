// What the desk's print buttons call. Each builds its report from the
// database first (an error shows the error box and no preview opens) and
// then shows it in the preview until the librarian closes it.
#pragma once

#include <functional>

#include "core/DailyLists.h"
#include "core/Records.h"

class DeskServices;
class TSetRenge1;
class QWidget;
namespace report {
struct Report;
}
namespace ui {
class ResultGrid;
}

namespace printing {

// Shows a finished report in the desk's preview, modally. printedOrSaved,
// when given, runs each time the preview prints the pages or saves them
// as a PDF.
void preview(DeskServices& desk, QWidget* parent, const report::Report& report,
             const std::function<void()>& printedOrSaved = {});

// 制御バーコード印刷 (Button6 of the tab 貸出).
void printControlSheet(DeskServices& desk, QWidget* parent);

// リスト印刷 of the reservation notice: the rows of its list and the row
// selected in it.
void printReserverList(DeskServices& desk, QWidget* parent, const core::Rows& rows, int current);

// 予約表の印刷 of the reservation notice: the selected reservation; nothing
// without one. printTitle is its option 書名の印刷.
void printReservationNotice(DeskServices& desk, QWidget* parent, const core::Row* row, bool printTitle);

// 貸出日報印刷 and 返却日報印刷 (Button3, Button4 of the circulation
// window): asks for the range in TSetRenge1; Cancel prints nothing.
void printDailyList(DeskServices& desk, TSetRenge1& range, QWidget* parent, core::DailyKind kind);

// 印刷 of the tab 予約状況: the rows the grid shows at this moment, in its
// order, the filter boxes over its columns included.
void printReservationList(DeskServices& desk, QWidget* parent, const ui::ResultGrid& grid);

}  // namespace printing
