// The lending commit (F1, "&F1 貸出実行", the control barcode "ACTION") and
// the cancel (F2, "&F2 取　消", "CANCEL").
//
// The commit (core::Circulation::lend) writes every picked book of the work
// list into the shared library database in one transaction, so that a
// lending is either wholly on the ledger or not at all; the tab then
// confirms the due date and clears itself for the next user.
#include <QColor>
#include <algorithm>
#include <QLineEdit>
#include <QStringList>

#include "circulation/LendingTab.h"
#include "circulation/U_kakunin.h"
#include "core/WorkValues.h"
#include "ui/Controls.h"
#include "ui/DeskServices.h"

namespace {

const QString NoUserText = QStringLiteral("利用者番号を入れてエンターキーを押して下さい。");
const QString NoListText = QStringLiteral("貸出図書のリストがありません。");
const QString BookGoneText = QStringLiteral("図書データが見つからないので貸出処理が出来ません。");
const QString OnLoanText = QStringLiteral("この本は現在、貸出中です。");
const QString OverLimitText = QStringLiteral("貸出数がオーバーしています。");
const QString FailedText = QStringLiteral("貸出処理が正常に出来なかったので、もう一度実行してください。");

// Each refused book with its number and title, under the reason's message.
QString refusalText(const core::LendRefusal& refusal) {
    QStringList lines;
    core::LendRefusal::Reason shown = core::LendRefusal::None;
    for (const core::LendRefusal::Book& b : refusal.books) {
        if (b.reason != shown) {
            shown = b.reason;
            lines << (shown == core::LendRefusal::BookGone ? BookGoneText
                      : shown == core::LendRefusal::OnLoan ? OnLoanText
                                                           : OverLimitText);
        }
        lines << QStringLiteral("%1　%2").arg(b.bookId, 7, 10, QLatin1Char('0')).arg(b.title);
    }
    return lines.join(QLatin1Char('\n'));
}

const QColor LentColour{0x80, 0xFF, 0x80};

const QString OverdueAtLendingText = QStringLiteral("返却日が今日より前です。延滞の状態で貸し出しますか？");

// The confirmation of a lending; dates the librarian set are named in red.
QString lentText(const QDate& lending, const QDate& due, bool byHand) {
    const QString format = QStringLiteral("yyyy/MM/dd");
    if (!byHand) return QStringLiteral("貸出確認　\r\n返却日は") + due.toString(format) + QStringLiteral("です。");
    const auto red = [](const QString& t) { return QStringLiteral("<font color=\"red\">%1（手入力）</font>").arg(t); };
    return QStringLiteral("貸出確認　<br>貸出日は") + red(lending.toString(format)) + QStringLiteral("<br>返却日は") +
           red(due.toString(format)) + QStringLiteral("です。");
}

}  // namespace

QString LendingTab::datesRefusal(const QDate& lendingDate, const QDate& dueDate, const QDate& today) {
    if (lendingDate > today) return QStringLiteral("貸出日が今日より後になっています。");
    if (dueDate < lendingDate) return QStringLiteral("返却日が貸出日より前になっています。");
    return QString();
}

core::LendResult LendingTab::lendRemaining(const QDate& lendingDate, const QDate& dueDate, core::LendRefusal& takenOff) {
    const int limit = RadioGroup1->itemIndex() == 0 ? work_.loanLimit : core::NoLoanLimit;
    for (;;) {
        core::LendRefusal refusal;
        const core::LendResult result = circulation_.lend(Edit3->text(), lendingDate, dueDate, limit, &refusal);
        if ((result != core::LendResult::BookGone && result != core::LendResult::Failed) ||
            refusal.reason == core::LendRefusal::None)
            return result;
        // The named books have left the work list; what remains is lent in
        // the same commit (each round takes at least one book off).
        if (takenOff.books.isEmpty()) takenOff.reason = refusal.reason;
        takenOff.books += refusal.books;
        if (refusal.reason == core::LendRefusal::OverLimit) {
            takenOff.held = refusal.held;
            overLimit_ = true;
        }
        if (circulation_.workList().isEmpty()) return core::LendResult::NoList;
    }
}

void LendingTab::Button1Click() {
    const QDate lendingDate = lendingDate_ ? lendingDate_() : QDate();
    const QDate dueDate = dueDate_ ? dueDate_() : QDate();
    // The header's dates as they stand (a fixed due date read at opening
    // may already lie before today): nothing is written with dates that
    // contradict each other.
    const QString refused = datesRefusal(lendingDate, dueDate, desk_.clock.today());
    if (!refused.isEmpty() && !Edit3->text().isEmpty() && workListCount() > 0) {
        desk_.modal.info(this, refused);
        Edit4->setFocus();
        return;
    }
    // Lent overdue only on a deliberate はい.
    if (core::overdueAtLending(dueDate, desk_.clock.today()) && !Edit3->text().isEmpty() && workListCount() > 0 &&
        !desk_.modal.askDefaultNo(this, OverdueAtLendingText, ui::MsgKind::Warning)) {
        Edit4->setFocus();
        return;
    }
    // As the header shows them (TFgyoumu1::showDateState).
    const bool byHand = datesByHand_;

    core::LendRefusal takenOff;
    overLimit_ = false;
    const core::LendResult result = lendRemaining(lendingDate, dueDate, takenOff);
    if (!takenOff.books.isEmpty()) {
        // One message names every book taken off the list.
        reloadWorkList();
        work_.loanCount -= takenOff.books.size();
        if (overLimit_) work_.loanCount = takenOff.held + workListCount();
        std::stable_sort(takenOff.books.begin(), takenOff.books.end(),
                         [](const core::LendRefusal::Book& a, const core::LendRefusal::Book& b) { return a.reason < b.reason; });
        desk_.modal.info(this, refusalText(takenOff));
    }
    switch (result) {
    case core::LendResult::NoUser: desk_.modal.info(this, NoUserText); return;
    case core::LendResult::NoList:
        if (takenOff.books.isEmpty()) desk_.modal.info(this, NoListText);
        Edit4->setFocus();
        return;
    case core::LendResult::BookGone:
    case core::LendResult::Failed:
        {
            // The database refused: the librarian simply commits again,
            // told why when the desk knows (a full disk, a share gone).
            const QString fault = desk_.library->takeFaultMessage();
            desk_.modal.info(this, fault.isEmpty() ? FailedText : fault);
        }
        Edit4->setFocus();
        return;
    case core::LendResult::Lent: break;
    }

    // The books are lent: confirm the due date.
    desk_.sounds.play(ui::Sounds::Done);
    if (RadioGroup6->itemIndex() == 0)
        confirmation_->showMessage(lentText(lendingDate, dueDate, byHand), LentColour, this);

    // Ready for the next user. The loan count stays until the next lookup.
    clearUser();
    closeOutstandingLoans();
    focusUserBox();
}

void LendingTab::Button2Click() {
    clearUser();
    focusUserBox();
    closeOutstandingLoans();
}
