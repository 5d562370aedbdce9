// The lending commit (F1, "&F1 貸出実行", the control barcode "ACTION") and
// the cancel (F2, "&F2 取　消", "CANCEL").
//
// The commit (core::Circulation::lend) writes every picked book of the work
// list into the shared library database in one transaction, so that a
// lending is either wholly on the ledger or not at all; the tab then
// confirms the due date and clears itself for the next user.
#include <QColor>
#include <QLineEdit>

#include "circulation/LendingTab.h"
#include "circulation/U_kakunin.h"
#include "ui/Controls.h"
#include "ui/DeskServices.h"

namespace {

const QString NoUserText = QStringLiteral("利用者番号を入れてエンターキーを押して下さい。");
const QString NoListText = QStringLiteral("貸出図書のリストがありません。");
const QString BookGoneText = QStringLiteral("図書データが見つからないので貸出処理が出来ません。");
const QString FailedText = QStringLiteral("貸出処理が正常に出来なかったので、もう一度実行してください。");

const QColor LentColour{0x80, 0xFF, 0x80};

}  // namespace

void LendingTab::Button1Click() {
    const QDate lendingDate = lendingDate_ ? lendingDate_() : QDate();
    const QDate dueDate = dueDate_ ? dueDate_() : QDate();

    switch (circulation_.lend(Edit3->text(), lendingDate, dueDate)) {
    case core::LendResult::NoUser: desk_.modal.info(this, NoUserText); return;
    case core::LendResult::NoList: desk_.modal.info(this, NoListText); return;
    case core::LendResult::BookGone: desk_.modal.info(this, BookGoneText); return;
    // The librarian simply commits again.
    case core::LendResult::Failed: desk_.modal.info(this, FailedText); return;
    case core::LendResult::Lent: break;
    }

    // The books are lent: confirm the due date.
    if (RadioGroup6->itemIndex() == 0)
        confirmation_->showMessage(QStringLiteral("貸出確認　\r\n返却日は") + dueDate.toString(QStringLiteral("yyyy/MM/dd")) +
                                       QStringLiteral("です。"),
                                   LentColour);

    // Ready for the next user. The loan count stays until the next lookup.
    clearUser();
    closeOutstandingLoans();
    focusUserBox();
}

void LendingTab::Button2Click() {
    clearUser();
    focusUserBox();
    closeOutstandingLoans();
    desk_.dm.kashiboFQry = store::Rows();
}
