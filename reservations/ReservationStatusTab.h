// The tab "予約状況" of the circulation window: the reservations of the
// whole library, narrowed to one user or one title or listed in full,
// sortable by any column, with memo edits, deletion, the school-year
// adjustment of the stored user data and the clean-up of rows whose book
// is gone.
#pragma once

#include <QWidget>
#include <functional>

#include "reservations/ReservationList.h"

class Desk;
class QLabel;
class QLineEdit;
class QPushButton;
namespace circ {
class ClickLabel;
class RadioGroup;
}  // namespace circ
namespace ui {
class ResultGrid;
}

class ReservationStatusTab : public QWidget {
    Q_OBJECT
public:
    // sort is the column-title sort shared with the tab "予約".
    ReservationStatusTab(Desk& desk, reservations::ListSort& sort, QWidget* parent = nullptr);

    // The tab has been selected: every reservation in storage order, no
    // selection mode chosen.
    void openList();
    // Any tab change.
    void closeList();
    // Under user-number scheme 5 the column 利用者番号 shows the fixed number.
    void applyScheme(int scheme);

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

    circ::RadioGroup* RadioGroup3;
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
    circ::ClickLabel* Label51;
    QPushButton* Button12;
    QLabel* Label32;
    ui::ResultGrid* XDBGrid1;

private:
    void openList(const reservations::ReservationList& list);
    // Runs the current text again (after a deletion or the adjustment).
    void reopenList();
    void showSortIndicator();

    Desk& desk_;
    reservations::ListSort& sort_;
    reservations::ReservationList list_;
};
