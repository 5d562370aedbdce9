// The tab "予約状況" of the circulation window: the reservations of the
// whole library, narrowed to one user or one title or listed in full,
// sortable by any column, with memo edits, deletion, the school-year
// adjustment of the stored user data and the clean-up of rows whose book
// is gone.
#pragma once

#include <QWidget>
#include <functional>

#include "core/Reservations.h"

class DeskServices;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class ClickLabel;
class RadioGroup;
}  // namespace ui
namespace ui {
class ResultGrid;
}

class ReservationStatusTab : public QWidget {
    Q_OBJECT
public:
    // sort is the column-title sort shared with the tab "予約".
    ReservationStatusTab(DeskServices& desk, core::ListSort& sort, QWidget* parent = nullptr);

    // The tab has been selected: every reservation in storage order, no
    // selection mode chosen.
    void openList();
    // Any tab change.
    void closeList();
    // Under user-number scheme 5 the column 利用者番号 shows the fixed number.
    void applyScheme(int scheme);

    // Handlers, guarded where their signals are connected.
    void RadioGroup3Click();
    void Edit12KeyPress();       // one user
    void Edit14KeyPress();       // one title
    void XDBGrid1TitleClick(int column);
    void Button5Click();         // 予約削除
    void Button9Click();         // 予約簿調整
    void Button12Click();        // 不要なレコード削除
    void Label51DblClick();      // reveals Button12
    void Button10Click();        // エクセル出力

    // How the exported list reaches the spreadsheet program: the desktop's
    // handler in the program; a test records the file instead.
    std::function<bool(const QString& file)> openSpreadsheet;

    enum Mode { ByUser = 0, ByBook = 1, All = 2 };

private:
    // ---- Controls (object names as in the system) --------------------------
    ui::RadioGroup* RadioGroup3;
    QWidget* Panel5;
    QLabel* Label19;
    QLineEdit* Edit12;
    QWidget* Panel6;
    QLabel* Label14;
    QLineEdit* Edit14;
    QPushButton* Button5;
    QPushButton* Button11;
    QPushButton* Button10;
    QPushButton* Button9;
    ui::ClickLabel* Label51;
    QPushButton* Button12;
    QLabel* Label32;
    ui::ResultGrid* XDBGrid1;

    void openList(const core::ReservationList& list);
    // Runs the current text again (after a deletion or the adjustment).
    void reopenList();
    // Runs a write, shows the database's message when it fails, and
    // re-reads the list either way; true when the write went through.
    bool reopenAfter(const std::function<void()>& write);
    void showSortIndicator();

    DeskServices& desk_;
    core::Reservations reservations_;
    core::ListSort& sort_;
    core::ReservationList list_;
};
