// Book entry of the lending tab: a scanned book number goes through the
// lending checks (core::checkBook, in the desk's order) and is added to the
// work list WK01. The book box also takes the control barcodes "ACTION"
// and "CANCEL" and the keys F1 and F2.
#include <QDialog>
#include <QLineEdit>

#include "circulation/LendingTab.h"
#include "core/WorkValues.h"
#include "reservations/U_Fgyoumu1_W2.h"
#include "core/EntryRules.h"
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
const QString LostText = QStringLiteral("この本は「不明図書」です。");

const QString PreviousUserText =
    QStringLiteral("前の利用者の貸出が終わっていません。貸出実行（ACTION）か取消（CANCEL）をしてください。");
const QString BusyLendingText =
    QStringLiteral("現在貸出処理を行っていますので、他の処理を行うことは出来ません。");

const QString Action = QStringLiteral("ACTION");
const QString Cancel = QStringLiteral("CANCEL");
const QString Return = QStringLiteral("RETURN");
const QString Lending = QStringLiteral("LENDING");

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
    case core::Refusal::Lost: return LostText;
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
    if (controlWordInBookBox(text) || cardInBookBox(text)) return;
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

bool LendingTab::controlWordInBookBox(const QString& text) {
    const QString word = text.toUpper();
    if (word == Lending) {  // already lending
        Edit4->clear();
        return true;
    }
    if (word != Return) return false;
    if (!Edit3->text().isEmpty()) {
        // A user is shown: the lending is finished first, as at a tab change.
        desk_.modal.info(this, BusyLendingText);
        Edit4->clear();
        Edit4->setFocus();
        return true;
    }
    Edit4->clear();
    emit returnsRequested();
    return true;
}

bool LendingTab::cardInBookBox(const QString& text) {
    // The next pupil's card (the fixed number, or the 13-digit card) read
    // before the previous lending was committed. A number the catalogue
    // knows stays a book.
    const QString digits = entry::asciiDigits(text);
    if (digits.size() != 6 && digits.size() != 13) return false;
    if (circulation_.findBook(entry::bookNumberDigits(digits))) return false;
    const core::BorrowerLookup user = circulation_.findBorrower(digits.size() == 13 ? digits.right(6) : digits);
    if (user.result != core::BorrowerLookup::Found) return false;
    if (workListCount() > 0) {
        desk_.modal.info(this, PreviousUserText);
        Edit4->clear();
        Edit4->setFocus();
        return true;
    }
    // Nothing picked: that user, as if the card had been read in the user box.
    Edit4->clear();
    Edit3->setText(digits);
    Edit3->setFocus(Qt::OtherFocusReason);
    Edit3KeyPress();
    return true;
}

void LendingTab::Edit4KeyDown(int key) {
    if (key == Qt::Key_F1)
        Button1Click();
    else if (key == Qt::Key_F2)
        Button2Click();
}
