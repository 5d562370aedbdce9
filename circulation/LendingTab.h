// The tab "貸出" of the circulation window: the user box and the user shown,
// the book box with the work list of picked books, the commit and cancel
// buttons, the loan limit and the user's outstanding loans.
//
// Handlers are split by concern:
//   BorrowerLookup.cpp  Edit3Enter, Edit3KeyPress, Button7Click
//   BookSelection.cpp   Edit4KeyPress, Edit4KeyDown
//   LendingCommit.cpp   Button1Click, Button2Click
//   LendingTab.cpp      layout, RadioGroup1Click, RadioGroup6Click, work list
//
// What the desk does is core::Circulation; the tab reads the boxes, shows
// the system's messages and moves the focus. It tells the circulation
// window what happened through its signals, and the window does the rest
// (the other tab's loans, the tab switching). Every handler reached from a
// signal runs inside ui::guard where that signal is connected: a database
// error that a handler does not report itself is shown in the general error
// box and ends that handler.
#pragma once

#include <QDate>
#include <QWidget>
#include <functional>

#include "core/Circulation.h"

class DeskServices;
class OverdueLine;
class QLabel;
class QLineEdit;
class QPushButton;
class TFgyoumu1_W2;
class TName_Search;
class Tkakunin;
struct WorkValues;
namespace ui {
class RadioGroup;
class ResultGrid;
}  // namespace ui

class LendingTab : public QWidget {
    Q_OBJECT
public:
    LendingTab(DeskServices& desk, WorkValues& work, QWidget* parent = nullptr);

    // What the tab shows or asks: the confirmation, the name search and the
    // reservation notice; the lending date and the due date as the window's
    // header shows them when a lending is committed.
    void setDialogs(Tkakunin* confirmation, TName_Search* nameSearch, TFgyoumu1_W2* notice);
    void setDates(std::function<QDate()> lendingDate, std::function<QDate()> dueDate);
    // Why a lending cannot be written with these dates: a lending date
    // after today, a due date before the lending date. Empty when it can.
    static QString datesRefusal(const QDate& lendingDate, const QDate& dueDate, const QDate& today);

    // Puts the focus into the user box and runs Edit3Enter: the work list
    // and the user box are emptied and a new user is expected. Use this
    // wherever the desk "puts the focus into Edit3"; it works whether or not
    // the window is the active one.
    void focusUserBox();
    void focusBookBox();

    // The work list of the lending in progress (the library's work list
    // group), shown in DBGrid1 ordered by BOOK_ID. reloadWorkList re-reads
    // it after a change; emptyWorkList empties it and re-reads it.
    void reloadWorkList();
    void emptyWorkList();
    // The rows of WK01 as DBGrid1 shows them.
    int workListCount() const;
    // Closes DBGrid1 (the window's closing).
    void clearWorkListView();

    // A user is shown: a lending is in progress and the desk stays on this tab.
    bool lendingInProgress() const;
    // Clears the boxes of the user shown: Edit1, Edit3, Edit4, Edit6, Edit7.
    void clearUser();
    // Every tab change: Edit6, Edit4, Edit3, Edit1.
    void clearEntries();
    // Under user-number scheme 5 the user number (Panel7) is not shown.
    void hideUserNumber();

    // The box the next scan belongs in: the user box, or the book box while
    // a user is shown.
    QWidget* scanBox() const;

    // 貸出確認の表示 (RadioGroup6): 0 あり, 1 なし.
    int confirmation() const;
    void setConfirmation(int index);

    // The user's outstanding loans (DBGrid3).
    void showLoans(const core::Rows& rows);
    // The header's dates when the librarian set them (core::datesSetByHand):
    // a red line on the tab; hidden when byHand is false.
    void showHandSetDates(const QDate& lending, const QDate& due, bool byHand);
    void clearLoans();

    // ---- Handlers ----------------------------------------------------------
    // BorrowerLookup.cpp
    void Edit3Enter();
    void Edit3KeyPress();  // Enter in Edit3 (and in Edit1, Edit6, Edit7, the returns tab's Edit23)
    void Button7Click();
    // BookSelection.cpp
    void Edit4KeyPress();         // Enter in Edit4
    void Edit4KeyDown(int key);   // Qt::Key_F1 or Qt::Key_F2 in Edit4
    // LendingCommit.cpp
    void Button1Click();  // "&F1 貸出実行"
    void Button2Click();  // "&F2 取　消"
    // LendingTab.cpp
    void RadioGroup1Click();
    void RadioGroup6Click();

signals:
    // "RETURN" was read in the user box.
    void returnsRequested();
    // A user's outstanding loans are shown (DBGrid3); the returns tab shows
    // them too.
    void loansShown(const core::Rows& rows);
    void loansCleared();
    // The loan period that applies now: the borrower's group's, or the
    // desk's own when no borrower is shown.
    void loanPeriodShown(int days);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs a handler inside the guard (the one place a handler is guarded).
    void guarded(const std::function<void()>& handler);
    // Shows the borrower's loans as the user scan read them; returns his
    // books past their due date.
    int showOutstandingLoans(const core::BorrowerLookup& user);
    // BorrowerLookup.cpp: the rule of the borrower's group (limit, period)
    // shown and applied, or the desk's own again; and whether the borrower
    // may borrow with books overdue (延滞中の利用者への貸出).
    void applyRule(const std::optional<qint64>& classCode);
    void showDeskRule();
    bool mayBorrowWithOverdue(int overdueBooks);
    bool groupRuleShown_ = false;
    void closeOutstandingLoans();
    // BookSelection.cpp: an entry of the book box that is no book. A
    // control barcode that does not belong here, or a user's card; true
    // when it has been dealt with.
    bool controlWordInBookBox(const QString& text);
    bool cardInBookBox(const QString& text);
    // LendingCommit.cpp: lends what the work list holds, again after books
    // that changed since they were picked have left it; the books taken off
    // are added to takenOff.
    core::LendResult lendRemaining(const QDate& lendingDate, const QDate& dueDate, core::LendRefusal& takenOff);
    bool overLimit_ = false;  // a book left the list for the loan limit

    DeskServices& desk_;
    WorkValues& work_;
    core::Circulation circulation_;
    Tkakunin* confirmation_ = nullptr;
    TName_Search* nameSearch_ = nullptr;
    TFgyoumu1_W2* notice_ = nullptr;
    std::function<QDate()> lendingDate_;
    std::function<QDate()> dueDate_;
    bool datesByHand_ = false;  // the header's dates are the librarian's (showHandSetDates)

    // ---- Controls (object names as in the system) --------------------------
    QLabel* Label24;
    QLineEdit* Edit3;  // user box: the user's NAME_ID once found
    QLabel* Label3;
    QLineEdit* Edit6;  // name
    QWidget* Panel7;   // hidden under user-number scheme 5
    QLabel* Label9;
    QLineEdit* Edit1;  // seito_No
    QPushButton* Button7;
    QLabel* Label10;
    QLineEdit* Edit4;  // book box
    QPushButton* Button1;
    QPushButton* Button2;
    QLabel* Image2;  // Code 39 "ACTION"
    QLabel* Image3;  // Code 39 "CANCEL"
    ui::RadioGroup* RadioGroup1;  // 0 通常貸出, 1 団体貸出
    QLabel* Label59;
    ui::RadioGroup* RadioGroup6;  // 貸出確認の表示: 0 あり, 1 なし
    QLabel* Label33;
    QLabel* LabelDates = nullptr;  // "貸出日 … 返却日 …（手入力）" while the dates are set by hand
    ui::ResultGrid* DBGrid1;  // the work list WK01
    QLabel* Label4;
    ui::ResultGrid* DBGrid3;  // the user's outstanding loans
    QLineEdit* Edit7;         // count of books not returned
    OverdueLine* LabelOverdue;  // the red line of the borrower's overdue books
    QLabel* LabelRule;          // the rule that applies to the borrower ("3年: 2冊・7日")
    QPushButton* Button6;     // 制御バーコード印刷
};
