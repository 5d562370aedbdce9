// Renewal (延長) on the returns tab: "RENEW" scanned into the book box, or
// 延長 chosen by hand, makes the next book a renewal; whatever its outcome,
// the entry after it is a return again. The renewal itself is the
// library's (core::Renewals); this file turns its outcome into the desk's
// messages and boxes.
#include <QLineEdit>
#include <QRadioButton>

#include "circulation/ReturnsTab.h"
#include "circulation/U_kakunin.h"
#include "core/WorkValues.h"
#include "ui/Controls.h"
#include "ui/DeskServices.h"

namespace {

const QString RenewControl = QStringLiteral("RENEW");
const QString NotOnLoanText = QStringLiteral("貸出中の図書ではありません。確認してみてください。");
const QString ReservedText = QStringLiteral("予約があるので延長できません。");
const QString OverLimitText = QStringLiteral("延長できる回数を超えています。");
const QString RenewalOffText = QStringLiteral("延長回数が0回に設定されているので延長できません。");
const QString RenewFailedText = QStringLiteral("延長処理が正常に出来ませんでした。もう一度実行してください。");
const QString RenewHeading = QStringLiteral("延長図書の確認");
const QString OverdueRefusedText = QStringLiteral("返却期限を過ぎているので延長できません。");

// A late book's renewal says how late it was, so that the fact does not
// vanish with the new due date.
QString lateText(int days) { return QStringLiteral("返却期限を %1 日過ぎていました。").arg(days); }

QString renewedText(const QDate& due) {
    return QStringLiteral("延長しました。返却予定日は ") + due.toString(QStringLiteral("yyyy/MM/dd")) +
           QStringLiteral(" です。");
}

}  // namespace

void ReturnsTab::setFixedDueDate(std::function<QDate()> fixedDueDate) { fixedDueDate_ = std::move(fixedDueDate); }

void ReturnsTab::showRenewalMode() {
    const bool allowed = desk_.library->renewals().limit() > 0;
    // The library's 延滞中の本の延長, read with the limit, not at each book.
    overdueRenewal_ = desk_.library->options().overdueRenewal();
    RadioGroup2->button(RenewMode)->setVisible(allowed);
    if (!allowed && RadioGroup2->itemIndex() == RenewMode) RadioGroup2->setItemIndex(ReturnMode);
}

bool ReturnsTab::renewalControlScanned() {
    if (Edit5->text().trimmed().toUpper() != RenewControl) return false;
    Edit5->clear();
    // Another desk may have changed the library's limit since the tab
    // was opened.
    showRenewalMode();
    if (RadioGroup2->button(RenewMode)->isHidden()) {
        RadioGroup2->setItemIndex(ReturnMode);
        desk_.modal.info(this, RenewalOffText);
    } else {
        RadioGroup2->setItemIndex(RenewMode);
    }
    Edit5->setFocus();
    return true;
}

void ReturnsTab::showRenewalDates(const core::RenewalLoan* loan) {
    const QString format = QStringLiteral("yyyy/MM/dd");
    Edit21->setText(loan ? loan->lendingDate.toString(format) : QString());
    Edit22->setText(loan ? loan->dueDate.toString(format) : QString());
    // As for a return: a missing due date counts as overdue.
    const bool overdue = !loan || !loan->dueDate.isValid() || loan->dueDate < desk_.clock.today();
    ui::setBoxColour(Edit22, overdue ? QColor(Qt::red) : ui::Silver);
}

void ReturnsTab::renewBook(const QString& number, qint64 bookId) {
    core::RenewalRequest request;
    request.bookId = bookId;
    request.today = desk_.clock.today();
    request.loanPeriod = work_.loanPeriod;
    request.fixedDueDate = fixedDueDate_ ? fixedDueDate_() : QDate();
    request.beforeWrite = beforeWrite;
    request.overdueAllowed = overdueRenewal_;
    // The due date lands on an open day, under the rule of the borrower's
    // group when the library has groups.
    request.calendar = &work_.rules.calendar();
    if (!work_.rules.groups().isEmpty())
        request.termsFor = [this](const std::optional<core::Borrower>& who) -> std::optional<core::RenewalTerms> {
            const core::LoanRule rule = work_.rules.ruleFor(who ? who->classCode : std::nullopt);
            if (rule.group.isEmpty()) return std::nullopt;
            return core::RenewalTerms{rule.loanPeriod, rule.renewals};
        };

    // No message is shown while the write lock is held.
    const core::RenewalOutcome done = circulation_.renew(request);
    showRenewalDates(done.loan ? &*done.loan : nullptr);
    QString isbn;
    switch (done.result) {
    case core::RenewalOutcome::NotOnLoan:
    case core::RenewalOutcome::NoLongerOnLoan:
        clearBookDetails();
        desk_.modal.info(this, NotOnLoanText);
        Edit5->clear();
        return;
    case core::RenewalOutcome::Failed:
        // The next entry is a return again, so the number does not stay
        // for a repeat: Enter on it would take the book back.
        clearBookDetails();
        desk_.modal.info(this, RenewFailedText);
        Edit5->clear();
        return;
    case core::RenewalOutcome::Reserved:
    case core::RenewalOutcome::OverLimit:
    case core::RenewalOutcome::OverdueRefused:
        // The loan stays as it was; its book and borrower are shown so that
        // the librarian can tell the pupil.
        showDetails(number, circulation_.returnDetails(bookId, done.loan->nameId), isbn);
        desk_.modal.info(this, done.result == core::RenewalOutcome::Reserved   ? ReservedText
                               : done.result == core::RenewalOutcome::OverLimit ? OverLimitText
                                                                                : OverdueRefusedText);
        Edit5->clear();
        return;
    case core::RenewalOutcome::Renewed: break;
    }

    Label31->setText(RenewHeading);
    showDetails(number, circulation_.returnDetails(bookId, done.loan->nameId), isbn);
    // A late book is said even where confirmations are off.
    if (done.daysOverdue > 0)
        confirmation_->showMessage(lateText(done.daysOverdue) + QLatin1Char('\n') + renewedText(done.loan->dueDate),
                                   QColor(Qt::yellow), this);
    else if (RadioGroup7->itemIndex() == 0)
        confirmation_->showMessage(renewedText(done.loan->dueDate), QColor(Qt::yellow), this);

    // The borrower's loans with the new due date; the count is unchanged.
    const core::Rows remaining = circulation_.outstandingLoans(done.loan->nameId);
    showLoans(remaining);
    emit loansShown(remaining);
    work_.loanCount = remaining.size();
    Edit23->setText(QString::number(remaining.size()));
    Edit5->clear();
}
