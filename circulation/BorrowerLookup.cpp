// Borrower identification on the lending tab: the user box, the lookup by
// card or number, the name search and the outstanding-loans display.
#include <QDialog>
#include <QLineEdit>

#include "circulation/LendingTab.h"
#include "circulation/U_Name_Search.h"
#include "core/WorkValues.h"
#include "core/EntryRules.h"
#include "ui/DeskServices.h"

namespace {

const QString BusyText = QStringLiteral("現在、他の場所で貸出処理をしていますので、お待ちください。");
const QString NoSuchUserText = QStringLiteral("該当する人はいません。");
const QString BookLabelText = QStringLiteral("利用者番号ではありません。図書は図書番号の欄に読み取ってください。");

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
        const core::Borrower& r = user.borrower;
        Edit1->setText(r.seitoNo);
        Edit3->setText(r.nameId);
        Edit6->setText(r.name);
        work_.loanCount = r.held;
        Edit7->setText(QString::number(work_.loanCount));
        Edit4->setFocus();
        showOutstandingLoans(Edit3->text());
    } catch (const core::LibraryError& e) {
        // The other desk's lock is named only for a lock; a full disk or a
        // share gone says so.
        desk_.modal.info(this, e.isBusy() ? BusyText : e.message());
    }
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
