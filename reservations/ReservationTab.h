// The tab "予約" of the circulation window: reservation entry.
#pragma once

#include <QWidget>
#include <functional>

#include "core/Reservations.h"

class DeskServices;
struct WorkValues;
class QLabel;
class QLineEdit;
namespace ui {
class ResultGrid;
}

class ReservationTab : public QWidget {
    Q_OBJECT
public:
    // sort is the column-title sort shared with the tab "予約状況".
    ReservationTab(DeskServices& desk, WorkValues& work, const core::ListSort& sort, QWidget* parent = nullptr);

    // The tab has been selected: Edit11, Edit8, Edit15 and Edit10 cleared,
    // the list closed.
    void clearEntry();
    // Clears the user number box Edit8 (every tab change).
    void clearUserNumber();
    // Clears Edit8 and Edit10 (a failed return).
    void clearUser();
    // Under user-number scheme 5 the column 予約者 of DBGrid5 is hidden.
    void applyScheme(int scheme);

    // Handlers, guarded where their boxes' Enter is connected.
    // Enter in Edit11 (and in Edit15, Edit10): confirm the book.
    void Edit11KeyPress();
    // Enter in Edit8: reserve the confirmed book for the user.
    void Edit8KeyPress();

    // The box the next scan belongs in: the user box while it has the
    // focus, else the book box.
    QWidget* scanBox() const;

    // Runs after the next reservation number has been read and before the
    // row is written. Another desk may write in between; tests use this to
    // let a second connection do so.
    std::function<void()> beforeInsert;

protected:
    // The boxes act on Enter; the key goes no further than the tab, so it
    // never presses a default button of the window.
    void keyPressEvent(QKeyEvent* e) override;

private:
    // A book label read in the user box: a new reservation. True when it was one.
    bool bookInUserBox();
    void openList(const core::ReservationList& list);
    void reopenList();
    void closeList();

    DeskServices& desk_;
    core::Reservations reservations_;
    WorkValues& work_;
    const core::ListSort& sort_;
    core::ReservationList list_;

    QLabel* Label17;
    QLineEdit* Edit11;
    QLineEdit* Edit15;
    QLabel* Label12;
    QLineEdit* Edit8;
    QLineEdit* Edit10;
    QLineEdit* Edit13;
    QLabel* Label36;
    ui::ResultGrid* DBGrid5;
};
