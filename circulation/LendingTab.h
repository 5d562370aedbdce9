// The tab "貸出" of the circulation window: the user box and the user shown,
// the book box with the work list of picked books, the commit and cancel
// buttons, the loan limit and the user's outstanding loans.
//
// Handlers are split by concern:
//   BorrowerLookup.cpp  Edit3Enter, Edit3KeyPress, Button7Click, the overdue rule
//   BookSelection.cpp   Edit4KeyPress, Edit4KeyDown
//   LendingCommit.cpp   Button1Click, Button2Click
//   LendingTab.cpp      layout, RadioGroup1Click, RadioGroup6Click, work list
//
// Every handler reached from a signal runs inside ui::guard: a database
// error that a handler does not catch itself is shown in the general error
// box and ends that handler.
#pragma once

#include <QWidget>

class Desk;
class QLabel;
class QLineEdit;
class QPushButton;
class TFgyoumu1;
namespace circ {
class RadioGroup;
}
namespace ui {
class ResultGrid;
}

class LendingTab : public QWidget {
    Q_OBJECT
public:
    LendingTab(Desk& desk, TFgyoumu1& form, QWidget* parent = nullptr);

    // The circulation window: working values (form().work()), the dates
    // (form().lendingDate(), form().dueDate()), the outstanding loans
    // (form().openOutstandingLoans / closeOutstandingLoans) and the tab
    // switching (form().selectTab).
    TFgyoumu1& form() { return form_; }

    // Puts the focus into the user box and runs Edit3Enter: the work list
    // and the user box are emptied and a new user is expected. Use this
    // wherever the desk "puts the focus into Edit3"; it works whether or not
    // the window is the active one.
    void focusUserBox();

    // The work list WK01 of the workstation database, shown in DBGrid1
    // (ordered by BOOK_ID). reloadWorkList re-reads it after a change;
    // emptyWorkList runs "Delete From WK01" and re-reads it.
    void reloadWorkList();
    void emptyWorkList();
    // The rows of WK01 as DBGrid1 shows them.
    int workListCount() const;

    // Clears the boxes of the user shown: Edit1, Edit3, Edit4, Edit6, Edit7.
    void clearUser();

    // ---- Handlers ----------------------------------------------------------
    // BorrowerLookup.cpp
    void Edit3Enter();
    void Edit3KeyPress();  // Enter in Edit3 (and in Edit1, Edit6, Edit7, Edit23)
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

    // The overdue rule of DBGrid3 and DBGrid4: a loan whose due date is
    // before today (per the desk's clock) is drawn black on #FF8080.
    static void applyOverdueColours(ui::ResultGrid* grid, Desk& desk);
    // The columns of the outstanding-loans grids.
    static void setOutstandingColumns(ui::ResultGrid* grid);

    // ---- Controls ----------------------------------------------------------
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
    circ::RadioGroup* RadioGroup1;  // 0 通常貸出, 1 団体貸出
    QLabel* Label59;
    circ::RadioGroup* RadioGroup6;  // 貸出確認の表示: 0 あり, 1 なし
    QLabel* Label33;
    ui::ResultGrid* DBGrid1;  // the work list WK01
    QLabel* Label4;
    ui::ResultGrid* DBGrid3;  // the user's outstanding loans
    QLineEdit* Edit7;         // count of books not returned
    QPushButton* Button6;     // 制御バーコード印刷

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Desk& desk_;
    TFgyoumu1& form_;
};
