// The tab "返却" of the circulation window: returns and lending
// cancellation (Edit5), the details of the returned book and its borrower,
// the loan check (Edit20) and the borrower's remaining loans (DBGrid4).
//
// Handlers: Edit5KeyPress and Edit20KeyPress live in Returns.cpp; they are
// reached from their boxes' Enter through ui::guard.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class Desk;
class QLabel;
class QLineEdit;
class TFgyoumu1;
namespace circ {
class RadioGroup;
}
namespace store {
class Row;
}
namespace ui {
class ResultGrid;
}

class ReturnsTab : public QWidget {
    Q_OBJECT
public:
    ReturnsTab(Desk& desk, TFgyoumu1& form, QWidget* parent = nullptr);

    // The circulation window: working values (form().work()), the
    // outstanding loans (form().openOutstandingLoans fills DBGrid4), the
    // tab switching (form().selectTab(TFgyoumu1::TabLending)), the lending
    // tab (form().lendingTab()) and the reservation tab (form().reservationTab()).
    TFgyoumu1& form() { return form_; }

    // Clears the entry and detail boxes (every tab change): Edit5, Edit2,
    // Edit9, Edit16, Edit17, Edit18, Edit19, Edit21, Edit22; Edit22 back to
    // silver; Label52 hidden.
    void clearDetails();

    // ---- Handlers ----------------------------------------------------------
    void Edit5KeyPress();   // Returns.cpp
    void Edit20KeyPress();  // Returns.cpp
    void RadioGroup2Click();

    // ---- Controls ----------------------------------------------------------
    QLabel* Label11;
    QLabel* Label8;
    QLabel* Label7;
    QLabel* Label27;
    QLineEdit* Edit5;                // book box of the return
    circ::RadioGroup* RadioGroup2;   // 0 返却, 1 貸出取消
    circ::RadioGroup* RadioGroup7;   // 返却確認の表示: 0 あり, 1 なし
    QLabel* Label31;                 // heading of the details
    QLabel* Label52;                 // book status mark (red, bold)
    QLineEdit* Edit2;                // borrower's name
    QLineEdit* Edit19;               // borrower's number
    QLineEdit* Edit9;                // 書名
    QLineEdit* Edit16;               // 図書番号
    QLineEdit* Edit17;               // 請求コード
    QLineEdit* Edit18;               // 保管場所
    QLineEdit* Edit21;               // 貸出日
    QLineEdit* Edit22;               // 返却予定日: red when overdue, else silver
    QWidget* Panel2;
    QLabel* Label29;
    QLabel* Label28;
    QLineEdit* Edit20;               // loan check
    QLabel* Label15;
    ui::ResultGrid* DBGrid4;         // the borrower's remaining loans
    QLineEdit* Edit23;               // their count

    // The background of the detail boxes.
    static const QColor DetailColour;  // #CFF9FC

    // Runs after a return or cancellation has found the open loan and
    // before it writes. Another desk may take the book back in between;
    // tests use this to let a second desk do so.
    std::function<void()> beforeWrite;

private:
    // Edit21 and Edit22 from a ledger row (empty without one); Edit22 red
    // when the due date is before today, silver otherwise.
    void showLoanDates(const store::Row* loan);

    Desk& desk_;
    TFgyoumu1& form_;
};
