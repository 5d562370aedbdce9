// Returns, lending cancellation and the loan check of the returns tab.
//
// A return closes the book's open ledger row (kept for the daily return
// list), clears the book's on-loan flag and lowers the borrower's count of
// books not returned; a cancellation makes the same two changes and deletes
// the open row instead. Both write in one transaction and only while the
// open row is still there, so that two desks taking back the same book at
// the same moment lower the count once.
#include <QLineEdit>
#include <QScopeGuard>

#include "circulation/ReturnsTab.h"
#include "circulation/U_kakunin.h"
#include "core/WorkValues.h"
#include "reservations/U_Fgyoumu1_W2.h"
#include "core/EntryRules.h"
#include "ui/Controls.h"
#include "ui/DeskServices.h"

namespace {

const QString NotOnLoanText = QStringLiteral("貸出中の図書ではありません。確認してみてください。");
const QString WriteFailedText = QStringLiteral("返却処理が正常に出来ませんでした。もう一度実行してください。");
const QString ReturnedText = QStringLiteral("返却が正常に出来ました。");
const QString CancelledText = QStringLiteral("貸出取消をしました。");
const QString ReturnHeading = QStringLiteral("返却図書の確認");
const QString CancelHeading = QStringLiteral("貸出後取消図書の確認");
const QString NotRegisteredText = QStringLiteral("この本は登録されていません。");
const QString FoundLostText = QStringLiteral("この本は「不明図書」でした。見つかったので不明の記録を消しました。");

// A ledger date as the desk shows dates; text that is no date as it is.
QString dateText(const QDateTime& dt, const QString& stored) {
    if (!dt.isValid()) return stored;
    if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy/MM/dd"));
    return dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

}  // namespace

void ReturnsTab::showLoanDates(const core::Loan* loan) {
    Edit21->setText(loan ? dateText(loan->lent, loan->lentText) : QString());
    Edit22->setText(loan ? dateText(loan->due, loan->dueText) : QString());
    // A missing due date counts as the earliest date there is: the box turns
    // red, as it does for a book that is not on loan.
    const QDateTime due = loan ? loan->due : QDateTime();
    const bool overdue = !due.isValid() || due < QDateTime(desk_.clock.today(), QTime(0, 0));
    ui::setBoxColour(Edit22, overdue ? QColor(Qt::red) : ui::Silver);
}

void ReturnsTab::Edit5KeyPress() {
    // The control barcode of a renewal chooses the mode of the next entry.
    if (renewalControlScanned()) return;
    Label31->setText(ReturnHeading);
    const bool cancel = RadioGroup2->itemIndex() == CancelMode;
    const bool renew = RadioGroup2->itemIndex() == RenewMode;
    // A cancellation or a renewal is chosen for one entry: whatever its
    // outcome, the next book is a return again, so an ordinary return never
    // deletes a ledger row.
    const auto backToReturn = qScopeGuard([this] { RadioGroup2->setItemIndex(0); });

    // The control barcode of the lending screen: the window switches tabs.
    if (Edit5->text().toUpper() == QLatin1String("LENDING")) {
        emit lendingRequested();
        return;
    }
    const QString digits = entry::asciiDigits(Edit5->text());
    if (digits.isEmpty()) {
        Edit5->clear();
        return;
    }
    Edit5->setText(entry::bookNumberDigits(digits));
    const QString number = Edit5->text();
    const qint64 bookId = number.toLongLong();  // at most 9 digits here
    if (renew) {
        renewBook(number, bookId);
        return;
    }

    // No message is shown while the write lock is held.
    const core::TakeBack done = circulation_.takeBack(bookId, cancel, beforeWrite);
    showLoanDates(done.loanSeen ? &*done.loanSeen : nullptr);
    switch (done.result) {
    case core::TakeBack::NotOnLoan:
        // Nothing of the previous book stays beside this entry's dates.
        clearBookDetails();
        clearBorrowerLoans();
        desk_.modal.info(this, done.foundLost ? NotOnLoanText + QLatin1Char('\n') + FoundLostText : NotOnLoanText);
        Edit5->clear();
        return;
    case core::TakeBack::Failed: {
        const QString fault = desk_.library->takeFaultMessage();
        desk_.modal.info(this, fault.isEmpty() ? WriteFailedText : fault);
    }
        Edit2->clear();
        Edit9->clear();
        emit takeBackFailed();
        return;  // the number stays in Edit5 for a repeat
    case core::TakeBack::NoLongerOnLoan:
        // Another desk took the book back first.
        showLoanDates(nullptr);
        clearBookDetails();
        clearBorrowerLoans();
        desk_.modal.info(this, NotOnLoanText);
        Edit5->clear();
        return;
    case core::TakeBack::Done: break;
    }
    showLoanDates(&done.loan);
    if (cancel) Label31->setText(CancelHeading);

    QString isbn;
    showDetails(number, done.details, isbn);
    desk_.sounds.play(ui::Sounds::Done);

    if (RadioGroup7->itemIndex() == 0)
        confirmation_->showMessage(cancel ? CancelledText : ReturnedText, QColor(Qt::yellow), this);

    if (!cancel) {
        const core::Rows remaining = circulation_.outstandingLoans(done.nameId);
        showLoans(remaining);
        emit loansShown(remaining);
        work_.loanCount = remaining.size();
        Edit23->setText(QString::number(remaining.size()));

        // Somebody waits for this copy or for the title: the waiting list,
        // for information only.
        if (circulation_.anyoneWaiting(bookId, isbn)) {
            notice_->setup(bookId, isbn, false);
            notice_->showModal();
        }
    }

    Edit5->clear();
}

void ReturnsTab::clearBorrowerLoans() {
    // 未返図書の確認 belonged to the previous borrower.
    clearLoans();
    Edit23->clear();
    emit loansShown(core::Rows());
}

void ReturnsTab::clearBookDetails() {
    for (QLineEdit* e : {Edit9, Edit16, Edit17, Edit18, Edit2, Edit19}) e->clear();
    Label52->clear();
}

// A box whose record is missing (book, storage location, borrower) stays
// empty rather than showing the previous entry's values.
void ReturnsTab::showDetails(const QString& number, const core::ReturnDetails& details, QString& isbn) {
    clearBookDetails();
    if (const std::optional<core::Book>& book = details.book) {
        Edit9->setText(book->title);
        Edit16->setText(number);
        isbn = details.isbnKey;
        Edit17->setText(book->callNumber);
        Edit18->setText(details.storage);
        if (book->barred) Label52->setText(QStringLiteral("襟帯図書"));
        if (book->discarded) Label52->setText(QStringLiteral("廃棄図書"));
        Label52->show();
    }
    if (details.borrower) {
        Edit2->setText(details.borrower->name);
        Edit19->setText(details.userNumber);
    }
}

void ReturnsTab::Edit20KeyPress() {
    const QString digits = entry::asciiDigits(Edit20->text());
    Edit20->setText(digits);
    bool ok = false;
    qint64 bookId = digits.toLongLong(&ok);
    if (!ok) bookId = -1;

    const core::LoanCheck loan = circulation_.checkLoan(bookId);
    switch (loan.result) {
    // The answers stay until a person closes them.
    case core::LoanCheck::NotRegistered: desk_.modal.tell(this, NotRegisteredText); break;
    case core::LoanCheck::NotOnLoan:
        desk_.modal.tell(this, QStringLiteral("この本の書名は  ") + loan.title + QStringLiteral("  で貸出中ではありません。"));
        break;
    case core::LoanCheck::OnLoan:
        // The operational number as stored at lending, then the name.
        desk_.modal.tell(this, QStringLiteral("この本の書名は  ") + loan.title + QStringLiteral("  で、 ") + loan.seitoNo +
                                   loan.name + QStringLiteral(" さんに貸出中です。"));
        break;
    }
    Edit20->clear();
}
