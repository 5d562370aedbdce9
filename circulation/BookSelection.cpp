// Book entry of the lending tab: a scanned book number is checked against
// the desk's rules, in a fixed order, and added to the work list WK01.
// The book box also takes the control barcodes "ACTION" and "CANCEL" and
// the keys F1 and F2.
#include <QDialog>
#include <QLineEdit>

#include "app/Desk.h"
#include "store/EntryRules.h"
#include "circulation/Controls.h"
#include "circulation/LendingTab.h"
#include "circulation/U_Fgyoumu1.h"
#include "reservations/U_Fgyoumu1_W2.h"
#include "store/IsbnKey.h"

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

// WK01.syomei holds 30 characters.
constexpr int WorkTitleLength = 30;

// As much of a title as fits the work list, never half a character.
QString workTitle(const QString& title) {
    QString t = title.left(WorkTitleLength);
    if (!t.isEmpty() && t.back().isHighSurrogate()) t.chop(1);
    return t;
}

}  // namespace

void LendingTab::Edit4KeyPress() {
    WorkValues& work = form_.work();

    // Refusals of a scanned book leave the box empty for the next scan.
    auto refuse = [this](const QString& text) {
        desk_.modal.info(this, text);
        Edit4->clear();
        Edit4->setFocus();
    };

    // 1. Books are lent to someone: without a user the desk starts over.
    if (Edit3->text().isEmpty()) {
        desk_.modal.info(this, NoUserText);
        Edit4->clear();
        focusUserBox();
        return;
    }

    // 2. The loan limit of a normal lending. The control barcodes print in
    // upper case, so only they pass the limit; what is typed goes through
    // the limit like a book.
    const QString text = Edit4->text();
    if (RadioGroup1->itemIndex() == 0 && work.loanCount >= work.loanLimit && text != Action && text != Cancel) {
        refuse(OverLimitText);
        return;
    }

    // 3. The control barcodes beside the buttons. Neither is a number, so
    // the entry ends with the box emptied.
    const QString upper = text.toUpper();
    if (upper == Action || upper == Cancel) {
        if (upper == Action)
            Button1Click();
        else
            Button2Click();
        Edit4->clear();
        return;
    }

    // 4. Only the digits of what was read count.
    const QString digits = entry::asciiDigits(text);
    if (digits.isEmpty()) {
        Edit4->clear();
        return;
    }

    // 5. The book number.
    Edit4->setText(entry::bookNumberDigits(digits));

    // 6. A book the catalogue does not know.
    if (!desk_.dm.BookFind(Edit4->text())) {
        refuse(UnknownBookText);
        return;
    }
    const store::Row book = desk_.dm.bookFQry.first();

    // 7.
    work.currentBookId = book.integer(QStringLiteral("Book_ID"));
    work.currentIsbnKey = book.text(QStringLiteral("ISBN"));

    // 8. New books stay in the library for the embargo's days. A book
    // without a registration date is an old one.
    const QDateTime registered = book.dateTime(QStringLiteral("tourokubi"));
    if (registered.isValid() && double(work.embargoDays) > entry::daysSince(registered, desk_.clock.today())) {
        refuse(NewBookText);
        return;
    }

    // 9.
    work.currentIsbnKey = isbnKey(work.currentIsbnKey, desk_.settings.isbnKeyLength);

    // 10 to 12. Books that cannot go out.
    if (book.boolean(QStringLiteral("kintaiF"))) {
        refuse(BarredText);
        return;
    }
    if (book.boolean(QStringLiteral("haikiF"))) {
        refuse(DiscardedText);
        return;
    }
    if (book.boolean(QStringLiteral("kashidashiF"))) {
        refuse(OnLoanText);
        return;
    }

    // 13. Each book once in the list.
    const store::Params bookParam{{QStringLiteral("PM1"), work.currentBookId}};
    if (desk_.dm.FDConnectionHM.scalar(QStringLiteral("SELECT COUNT(*) FROM WK01 WHERE BOOK_ID=:PM1"), bookParam)
            .toLongLong() > 0) {
        refuse(AlreadyPickedText);
        return;
    }

    // 14. Someone else waits first for this title: the librarian sees the
    // waiting list and decides. Not lent, the number stays in the box.
    const store::Rows reservations = desk_.dm.yoyakuFind(work.currentBookId, work.currentIsbnKey);
    if (!reservations.isEmpty() && reservations.first().text(QStringLiteral("Name_ID")) != Edit3->text()) {
        TFgyoumu1_W2* notice = desk_.fgyoumu1W2.get();
        notice->setup(work.currentBookId, work.currentIsbnKey, true);
        if (notice->showModal() != QDialog::Accepted) return;
    }

    // 15. Picked.
    desk_.dm.FDConnectionHM.execute(QStringLiteral("INSERT INTO WK01 (BOOK_ID, syomei) VALUES (:BOOK_ID, :syomei)"),
                                    {{QStringLiteral("BOOK_ID"), work.currentBookId},
                                     {QStringLiteral("syomei"),
                                      workTitle(book.text(QStringLiteral("syomei2")))}});
    reloadWorkList();
    work.loanCount += 1;
    Edit4->setFocus();
    Edit4->clear();
}

void LendingTab::Edit4KeyDown(int key) {
    if (key == Qt::Key_F1)
        Button1Click();
    else if (key == Qt::Key_F2)
        Button2Click();
}
