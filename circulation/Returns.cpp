// Returns, lending cancellation and the loan check of the returns tab.
//
// A return closes the book's open ledger row (kept for the daily return
// list), clears the book's on-loan flag and lowers the borrower's count of
// books not returned; a cancellation makes the same two changes and deletes
// the open row instead. Both write in one transaction and only while the
// open row is still there, so that two desks taking back the same book at
// the same moment lower the count once.
#include <QLineEdit>

#include "app/Desk.h"
#include "store/EntryRules.h"
#include "circulation/Controls.h"
#include "circulation/ReturnsTab.h"
#include "circulation/U_Fgyoumu1.h"
#include "circulation/U_kakunin.h"
#include "reservations/ReservationTab.h"
#include "reservations/U_Fgyoumu1_W2.h"
#include "store/IsbnKey.h"
#include "ui/Guard.h"

namespace {

const QString NotOnLoanText = QStringLiteral("貸出中の図書ではありません。確認してみてください。");
const QString WriteFailedText = QStringLiteral("返却処理が正常に出来ませんでした。もう一度実行してください。");
const QString ReturnedText = QStringLiteral("返却が正常に出来ました。");
const QString CancelledText = QStringLiteral("貸出取消をしました。");
const QString ReturnHeading = QStringLiteral("返却図書の確認");
const QString CancelHeading = QStringLiteral("貸出後取消図書の確認");
const QString NotRegisteredText = QStringLiteral("この本は登録されていません。");

const QString LoanDetailsSql = QStringLiteral(
    "Select * From kashibo"
    "  where kashiFlg='1'  and BOOK_ID=:PM");
const QString ReturnSql = QStringLiteral(
    "UPDATE book SET kashidashiF=0 WHERE book_ID=:book_ID; "
    "UPDATE name SET mihenkyakusu=mihenkyakusu-1 WHERE name_ID=:name_ID AND mihenkyakusu>0; "
    "UPDATE kashibo SET kashiFLG='', henkyakubi=:henkyakubi WHERE kashiFlg='1' AND book_ID=:book_ID; ");
const QString CancelSql = QStringLiteral(
    "UPDATE book SET kashidashiF=0 WHERE book_ID=:book_ID; "
    "UPDATE name SET mihenkyakusu=mihenkyakusu-1 WHERE name_ID=:name_ID AND mihenkyakusu>0; ");
const QString DeleteLoanSql = QStringLiteral(
    "Delete From kashibo"
    " Where BOOK_ID=:PM1 and kashiFlg=1");

// A ledger date as the desk shows dates; text that is no date as it is.
QString dateText(const store::Row& r, const QString& field) {
    const QDateTime dt = r.dateTime(field);
    if (!dt.isValid()) return r.text(field);
    if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy/MM/dd"));
    return dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

}  // namespace

void ReturnsTab::showLoanDates(const store::Row* loan) {
    Edit21->setText(loan ? dateText(*loan, QStringLiteral("kashidashibi")) : QString());
    Edit22->setText(loan ? dateText(*loan, QStringLiteral("henkyakuyotei")) : QString());
    // A missing due date counts as the earliest date there is: the box turns
    // red, as it does for a book that is not on loan.
    const QDateTime due = loan ? loan->dateTime(QStringLiteral("henkyakuyotei")) : QDateTime();
    const bool overdue = !due.isValid() || due < QDateTime(desk_.clock.today(), QTime(0, 0));
    circ::setBoxColour(Edit22, overdue ? QColor(Qt::red) : circ::Silver);
}

void ReturnsTab::Edit5KeyPress() {
    ui::guard(desk_.modal, this, [&] {
        Label31->setText(ReturnHeading);
        const bool cancel = RadioGroup2->itemIndex() == 1;

        // The control barcode of the lending screen.
        if (Edit5->text().toUpper() == QLatin1String("LENDING")) {
            form_.selectTab(TFgyoumu1::TabLending);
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

        store::Connection& db = desk_.dm.FDConnectionMain;
        const store::Rows loan = db.query(LoanDetailsSql, {{QStringLiteral("PM"), bookId}});
        showLoanDates(loan.isEmpty() ? nullptr : &loan.first());

        if (!desk_.dm.kashiFind(number)) {
            desk_.modal.info(this, NotOnLoanText);
            Edit5->clear();
            return;
        }
        if (beforeWrite) beforeWrite();

        // The writes: one transaction that acts only on the open row it finds
        // under the write lock. Another desk may have taken the book back
        // since the look-up above; then there is nothing left to return.
        // No message is shown while the lock is held.
        QString nameId;
        bool stillOnLoan = false;
        store::Row lockedLoan;
        try {
            store::Transaction tx(db);
            const store::Rows open = db.query(LoanDetailsSql, {{QStringLiteral("PM"), bookId}});
            if (!open.isEmpty()) {
                stillOnLoan = true;
                lockedLoan = open.first();
                nameId = lockedLoan.text(QStringLiteral("NAME_ID"));
                const store::Params p{{QStringLiteral("book_ID"), bookId},
                                      {QStringLiteral("name_ID"), nameId},
                                      {QStringLiteral("henkyakubi"), desk_.clock.today()}};
                if (cancel) {
                    db.execute(CancelSql, p);
                    db.execute(DeleteLoanSql, {{QStringLiteral("PM1"), bookId}});
                } else {
                    db.execute(ReturnSql, p);
                }
                tx.commit();
            }
        } catch (const std::exception&) {
            desk_.modal.info(this, WriteFailedText);
            Edit2->clear();
            Edit9->clear();
            if (ReservationTab* rt = form_.reservationTab()) rt->clearUser();
            return;  // the number stays in Edit5 for a repeat
        }
        if (!stillOnLoan) {
            showLoanDates(nullptr);
            desk_.modal.info(this, NotOnLoanText);
            Edit5->clear();
            return;
        }
        showLoanDates(&lockedLoan);
        if (cancel) Label31->setText(CancelHeading);

        // What was taken back and from whom. A box whose record is missing
        // (book, storage location, borrower) stays empty rather than showing
        // the previous entry's values.
        for (QLineEdit* e : {Edit9, Edit16, Edit17, Edit18, Edit2, Edit19}) e->clear();
        Label52->clear();
        QString isbn;
        if (desk_.dm.BookFind(number)) {
            const store::Row& book = desk_.dm.bookFQry.first();
            Edit9->setText(book.text(QStringLiteral("syomei2")));
            Edit16->setText(number);
            isbn = isbnKey(book.text(QStringLiteral("ISBN")), desk_.settings.isbnKeyLength);
            Edit17->setText(book.text(QStringLiteral("seikyu")));
            // A book without a storage location has no code to look up.
            const QString hkn = book.text(QStringLiteral("HKN_ID"));
            bool isCode = false;
            hkn.toLongLong(&isCode);
            if (isCode && desk_.dm.hknFind(hkn)) Edit18->setText(desk_.dm.hknFQry.first().text(QStringLiteral("HKN")));
            if (book.boolean(QStringLiteral("kintaiF"))) Label52->setText(QStringLiteral("襟帯図書"));
            if (book.boolean(QStringLiteral("haikiF"))) Label52->setText(QStringLiteral("廃棄図書"));
            Label52->show();
        }
        if (desk_.dm.nameFind(nameId)) {
            const store::Row& who = desk_.dm.nameFQry.first();
            Edit2->setText(who.text(QStringLiteral("Name")));
            if (desk_.settings.userScheme == 4)
                Edit19->setText(who.text(QStringLiteral("Seito_No")));
            else if (desk_.settings.userScheme == 5)
                Edit19->setText(who.text(QStringLiteral("name_ID")));
        }

        if (RadioGroup7->itemIndex() == 0) {
            Tkakunin* confirm = desk_.kakunin.get();
            confirm->showMessage(cancel ? CancelledText : ReturnedText, QColor(Qt::yellow));
        }

        if (!cancel) {
            const int remaining = form_.openOutstandingLoans(nameId);
            form_.work().loanCount = remaining;
            Edit23->setText(QString::number(remaining));

            // Somebody waits for this copy or for the title: the waiting list,
            // for information only.
            if (!desk_.dm.yoyakuFind(bookId, isbn).isEmpty()) {
                TFgyoumu1_W2* notice = desk_.fgyoumu1W2.get();
                notice->setup(bookId, isbn, false);
                notice->showModal();
            }
        }

        Edit5->clear();
        RadioGroup2->setItemIndex(0);
    });
}

void ReturnsTab::Edit20KeyPress() {
    ui::guard(desk_.modal, this, [&] {
        const QString digits = entry::asciiDigits(Edit20->text());
        Edit20->setText(digits);
        bool ok = false;
        qint64 bookId = digits.toLongLong(&ok);
        if (!ok) bookId = -1;

        store::Connection& db = desk_.dm.FDConnectionMain;
        const store::Params p{{QStringLiteral("PM1"), bookId}};
        const store::Rows loan =
            db.query(QStringLiteral("Select * From kashibo  where kashiFlg=1 and BOOK_ID=:PM1 "), p);
        const QString BookSql = QStringLiteral(
            "Select * From Book"
            " Where Book_ID=:PM1");
        if (loan.isEmpty()) {
            const store::Rows book = db.query(BookSql, p);
            if (book.isEmpty())
                desk_.modal.info(this, NotRegisteredText);
            else
                desk_.modal.info(this, QStringLiteral("この本の書名は  ") + book.first().text(QStringLiteral("syomei2")) +
                                           QStringLiteral("  で貸出中ではありません。"));
        } else {
            const store::Row& l = loan.first();
            const store::Rows book = db.query(BookSql, {{QStringLiteral("PM1"), l.integer(QStringLiteral("BOOK_ID"))}});
            const store::Rows who = db.query(QStringLiteral("Select * From Name Where NAME_ID=:PM1"),
                                             {{QStringLiteral("PM1"), l.text(QStringLiteral("NAME_ID"))}});
            const QString title = book.isEmpty() ? QString() : book.first().text(QStringLiteral("syomei2"));
            const QString name = who.isEmpty() ? QString() : who.first().text(QStringLiteral("NAME"));
            // The operational number as stored at lending, then the name.
            desk_.modal.info(this, QStringLiteral("この本の書名は  ") + title + QStringLiteral("  で、 ") +
                                       l.text(QStringLiteral("seitoNo")) + name + QStringLiteral(" さんに貸出中です。"));
        }
        Edit20->clear();
    });
}
