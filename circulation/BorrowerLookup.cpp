// Borrower identification on the lending tab: the user box, the lookup by
// card or number, the name search and the outstanding-loans display.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include "circulation/LendingTab.h"
#include "circulation/U_Name_Search.h"
#include "core/WorkValues.h"
#include "core/EntryRules.h"
#include "core/Imports.h"
#include "ui/DeskServices.h"

namespace {

const QString BusyText = QStringLiteral("現在、他の場所で貸出処理をしていますので、お待ちください。");
const QString NoSuchUserText = QStringLiteral("該当する人はいません。");
const QString BookLabelText = QStringLiteral("利用者番号ではありません。図書は図書番号の欄に読み取ってください。");
const QString OverdueRefusedText = QStringLiteral("返却期限を過ぎた本があるので貸出できません。");

QString overdueQuestion(int books) {
    return QStringLiteral("返却期限を過ぎた本が %1 冊あります。\n貸出しますか？").arg(books);
}

}  // namespace

void LendingTab::Edit3Enter() {
    emptyWorkList();
    Edit3->clear();
}

void LendingTab::Edit3KeyPress() {
    // The control barcode of the returns screen: the window switches tabs.
    if (Edit3->text().toUpper() == QLatin1String("RETURN")) {
        emit returnsRequested();
        return;
    }
    QString digits = entry::asciiDigits(Edit3->text());
    if (digits.isEmpty()) {
        Edit3->clear();
        return;
    }
    // A database failure from here on means another desk holds the library
    // database (a lending being committed): the librarian scans again.
    try {
        if (digits.size() == 13) digits = digits.right(6);  // the card carries NAME_ID last
        Edit3->setText(digits);
        emptyWorkList();

        const core::BorrowerLookup user = circulation_.findBorrower(digits);
        if (user.result == core::BorrowerLookup::NoNumber) return;  // neither an operational nor a fixed number: no user
        if (user.result == core::BorrowerLookup::BookLabel) {
            desk_.modal.info(this, BookLabelText);  // a refusal, with its sound
            Edit3->clear();
            return;
        }
        if (user.result == core::BorrowerLookup::NoSuchUser) {
            desk_.modal.info(this, NoSuchUserText);
            Edit3->clear();
            return;
        }
        if (user.result == core::BorrowerLookup::Left) {
            // 卒業・転出: the history stays, the desk lends nothing more.
            desk_.modal.info(this, core::LeftUserText);
            Edit3->clear();
            return;
        }
        const core::Borrower& r = user.borrower;
        Edit1->setText(r.seitoNo);
        Edit3->setText(r.nameId);
        Edit6->setText(r.name);
        work_.loanCount = r.held;
        Edit7->setText(QString::number(work_.loanCount));
        Edit4->setFocus();
        const int overdue = showOutstandingLoans(user);
        if (!mayBorrowWithOverdue(overdue)) {
            // Not lent: the overdue books stay listed in red for the
            // librarian to tell the pupil; the next card starts afresh.
            clearUser();
            Edit3->setFocus(Qt::OtherFocusReason);
            return;
        }
        applyRule(r.classCode);
    } catch (const core::LibraryError& e) {
        // The other desk's lock is named only for a lock; a full disk or a
        // share gone says so.
        desk_.modal.info(this, e.isBusy() ? BusyText : e.message());
    }
}

bool LendingTab::mayBorrowWithOverdue(int overdueBooks) {
    switch (core::overdueVerdict(work_.rules.overdueBorrowers(), overdueBooks)) {
    case core::OverdueVerdict::Lend: return true;
    case core::OverdueVerdict::Ask: return desk_.modal.askDefaultNo(this, overdueQuestion(overdueBooks));
    case core::OverdueVerdict::Refuse:
        // A box with OK only: the refusal sound, and a scan read over it
        // is refused.
        desk_.modal.info(this, OverdueRefusedText);
        return false;
    }
    return true;
}

void LendingTab::applyRule(const std::optional<qint64>& classCode) {
    const core::LoanRule rule = work_.rules.ruleFor(classCode);
    work_.loanLimit = rule.loanLimit;
    groupRuleShown_ = true;
    LabelRule->setText(core::ruleText(rule));
    RadioGroup1Click();
    emit loanPeriodShown(rule.loanPeriod);
}

void LendingTab::showDeskRule() {
    LabelRule->clear();
    if (!groupRuleShown_) return;
    groupRuleShown_ = false;
    const core::LoanRule rule = work_.rules.deskRule();
    work_.loanLimit = rule.loanLimit;
    RadioGroup1Click();
    emit loanPeriodShown(rule.loanPeriod);
}

void LendingTab::Button7Click() {
    if (desk_.modal.exec(nameSearch_) == QDialog::Accepted) {
        Edit3->setText(nameSearch_->selectedNameId());
        Edit3KeyPress();
    } else {
        Edit3->clear();
        Edit6->clear();
        Edit1->clear();
    }
}
