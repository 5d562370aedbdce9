// The tab "返却" of the circulation window: returns, lending cancellation
// and renewal (Edit5), the details of the returned book and its borrower,
// the loan check (Edit20) and the borrower's remaining loans (DBGrid4).
//
// Handlers: Edit5KeyPress and Edit20KeyPress live in Returns.cpp; they are
// reached from their boxes' Enter through ui::guard. The writes are
// core::Circulation's; the tab tells the circulation window what happened
// through its signals.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

#include "core/Circulation.h"
#include "core/Renewal.h"

class DeskServices;
class QLabel;
class QLineEdit;
class TFgyoumu1_W2;
class Tkakunin;
struct WorkValues;
namespace store {
class Row;
}
namespace ui {
class RadioGroup;
class ResultGrid;
}  // namespace ui

class ReturnsTab : public QWidget {
    Q_OBJECT
public:
    ReturnsTab(DeskServices& desk, WorkValues& work, QWidget* parent = nullptr);

    // The confirmation and the reservation notice the tab shows.
    void setDialogs(Tkakunin* confirmation, TFgyoumu1_W2* notice);

    // ---- 延長 (ReturnsRenewal.cpp) -------------------------------------------
    // The modes of RadioGroup2; 延長, like 貸出取消, holds for one entry.
    enum Mode { ReturnMode = 0, CancelMode = 1, RenewMode = 2 };
    // The due date the circulation window fixes (its 返却日 while fixed),
    // an invalid date while none is fixed: a renewal follows it as a new
    // lending does.
    void setFixedDueDate(std::function<QDate()> fixedDueDate);
    // Reads the library's 延長回数 and shows 延長 only while it is above 0.
    void showRenewalMode();

    // Clears the entry and detail boxes (every tab change): Edit5, Edit2,
    // Edit9, Edit16, Edit17, Edit18, Edit19, Edit21, Edit22; Edit22 back to
    // silver; Label52 hidden.
    void clearDetails();
    // The tab has been selected: a return, its heading, the focus in Edit5.
    void startReturns();

    // The box the next scan belongs in: the loan check box while it is in
    // use, else the returns box.
    QWidget* scanBox() const;

    // 返却確認の表示 (RadioGroup7): 0 あり, 1 なし.
    int confirmation() const;
    void setConfirmation(int index);

    // The borrower's remaining loans (DBGrid4).
    void showLoans(const core::Rows& rows);
    void clearLoans();

    // ---- Handlers ----------------------------------------------------------
    void Edit5KeyPress();   // Returns.cpp
    void Edit20KeyPress();  // Returns.cpp
    void RadioGroup2Click();

    // The background of the detail boxes.
    static const QColor DetailColour;  // #CFF9FC

    // Runs after a return or cancellation has found the open loan and
    // before it writes. Another desk may take the book back in between;
    // tests use this to let a second desk do so.
    std::function<void()> beforeWrite;

signals:
    // "LENDING" was read in the book box.
    void lendingRequested();
    // Enter in the borrower count (Edit23).
    void loanCountEntered();
    // After a return: the borrower's remaining loans, shown on both tabs.
    void loansShown(const core::Rows& rows);
    // The database refused a return or cancellation.
    void takeBackFailed();

private:
    // "RENEW" in Edit5: 延長 for the next book, or the refusal while the
    // library allows no renewal. False for any other entry.
    bool renewalControlScanned();
    // The renewal of the scanned book and what the desk shows of it.
    void renewBook(const QString& number, qint64 bookId);
    // Edit21 and Edit22 from a renewal's loan, as showLoanDates does.
    void showRenewalDates(const core::RenewalLoan* loan);
    std::function<QDate()> fixedDueDate_;
    bool overdueRenewal_ = true;  // 延滞中の本の延長, as read with the renewal limit

    // Edit21 and Edit22 from a ledger row (empty without one); Edit22 red
    // when the due date is before today, silver otherwise.
    void showLoanDates(const core::Loan* loan);
    // The book and borrower boxes and the book's mark, emptied.
    void clearBookDetails();
    // The remaining loans of the borrower last shown (both tabs) and their count, emptied.
    void clearBorrowerLoans();
    // What was taken back and from whom.
    void showDetails(const QString& number, const core::ReturnDetails& details, QString& isbn);

    DeskServices& desk_;
    WorkValues& work_;
    core::Circulation circulation_;
    Tkakunin* confirmation_ = nullptr;
    TFgyoumu1_W2* notice_ = nullptr;

    // ---- Controls ----------------------------------------------------------
    QLabel* Label11;
    QLabel* Label8;
    QLabel* Label7;
    QLabel* Label27;
    QLineEdit* Edit5;                // book box of the return
    ui::RadioGroup* RadioGroup2;     // 0 返却, 1 貸出取消, 2 延長 (see Mode)
    ui::RadioGroup* RadioGroup7;     // 返却確認の表示: 0 あり, 1 なし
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
};
