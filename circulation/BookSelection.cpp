// Book entry of the lending tab: a scanned book number goes through the
// lending checks (core::checkBook, in the desk's order) and is added to the
// work list WK01. The book box also takes the control barcodes "ACTION"
// and "CANCEL" and the keys F1 and F2.
#include <QDialog>
#include <QLineEdit>

#include "circulation/LendingTab.h"
#include "core/WorkValues.h"
#include "reservations/U_Fgyoumu1_W2.h"
#include "store/EntryRules.h"
#include "ui/Controls.h"
#include "ui/DeskServices.h"

namespace {

const QString NoUserText = QStringLiteral("利用者がいないので、この処理は出来ません。");
const QString OverLimitText = QStringLiteral("貸出数がオーバーしています。");
const QString UnknownBookText =
    QStringLiteral("この図書はまだ図書登録が出来ていませんので、貸出が出来ません。");
const QString NewBookText = QStringLiteral("この本は新刊図書ですので、まだ貸出が出来ません。");
const QString BarredText = QStringLiteral("この本は「貸出禁止図書」です。");
const QString DiscardedText = QStringLiteral("この本は「廃棄図書」です。");
const QString OnLoanText = QStringLiteral("この本は現在、貸出中です。");
const QString AlreadyPickedText = QStringLiteral("既に選択しています。");

const QString Action = QStringLiteral("ACTION");
const QString Cancel = QStringLiteral("CANCEL");

QString refusalText(core::Refusal r) {
    switch (r) {
    case core::Refusal::NoUser: return NoUserText;
    case core::Refusal::OverLimit: return OverLimitText;
    case core::Refusal::UnknownBook: return UnknownBookText;
    case core::Refusal::NewBook: return NewBookText;
    case core::Refusal::Barred: return BarredText;
    case core::Refusal::Discarded: return DiscardedText;
    case core::Refusal::OnLoan: return OnLoanText;
    case core::Refusal::AlreadyPicked: return AlreadyPickedText;
    case core::Refusal::None: break;
    }
    return QString();
}

}  // namespace

void LendingTab::Edit4KeyPress() {
    // Refusals of a scanned book leave the box empty for the next scan;
    // without a user the desk starts over.
    auto refuse = [this](core::Refusal r) {
        desk_.modal.info(this, refusalText(r));
        Edit4->clear();
        if (r == core::Refusal::NoUser)
            focusUserBox();
        else
            Edit4->setFocus();
    };

    // The control barcodes print in upper case, so only they pass the
    // limit; what is typed goes through the limit like a book.
    const QString text = Edit4->text();
    core::BookCheckInput in;
    in.hasUser = !Edit3->text().isEmpty();
    in.nameId = Edit3->text();
    in.limitApplies = RadioGroup1->itemIndex() == 0 && text != Action && text != Cancel;
    in.loanCount = work_.loanCount;
    in.loanLimit = work_.loanLimit;
    in.embargoDays = work_.embargoDays;
    if (const core::Refusal r = core::checkEntry(in); r != core::Refusal::None) {
        refuse(r);
        return;
    }

    // The control barcodes beside the buttons. Neither is a number, so the
    // entry ends with the box emptied.
    const QString upper = text.toUpper();
    if (upper == Action || upper == Cancel) {
        if (upper == Action)
            Button1Click();
        else
            Button2Click();
        Edit4->clear();
        return;
    }

    // Only the digits of what was read count, by the book-number rule.
    const QString digits = entry::asciiDigits(text);
    if (digits.isEmpty()) {
        Edit4->clear();
        return;
    }
    Edit4->setText(entry::bookNumberDigits(digits));

    in.book = circulation_.findBook(Edit4->text());
    const core::BookCheck check = circulation_.checkBook(in);
    if (check.refusal != core::Refusal::UnknownBook) {
        work_.currentBookId = check.bookId;
        work_.currentIsbnKey = check.isbnKey;
    }
    if (check.verdict == core::Verdict::Refused) {
        refuse(check.refusal);
        return;
    }

    // Someone else waits first for this title: the librarian sees the
    // waiting list and decides. Not lent, the number stays in the box.
    if (check.verdict == core::Verdict::NeedsNotice) {
        notice_->setup(check.bookId, check.isbnKey, true);
        if (notice_->showModal() != QDialog::Accepted) return;
    }

    // Picked.
    circulation_.pick(check.bookId, check.title);
    reloadWorkList();
    work_.loanCount += 1;
    Edit4->setFocus();
    Edit4->clear();
}

void LendingTab::Edit4KeyDown(int key) {
    if (key == Qt::Key_F1)
        Button1Click();
    else if (key == Qt::Key_F2)
        Button2Click();
}
