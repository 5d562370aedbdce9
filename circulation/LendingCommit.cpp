// The lending commit (F1, "&F1 貸出実行", the control barcode "ACTION") and
// the cancel (F2, "&F2 取　消", "CANCEL").
//
// The commit writes every picked book of the work list into the shared
// library database in one transaction, so that a lending is either wholly
// on the ledger or not at all, then confirms the due date and clears the tab
// for the next user.
#include <QColor>
#include <QLineEdit>
#include <stdexcept>

#include "app/Desk.h"
#include "circulation/Controls.h"
#include "circulation/LendingTab.h"
#include "circulation/U_Fgyoumu1.h"
#include "circulation/U_kakunin.h"
#include "store/IsbnKey.h"

namespace {

const QString NoUserText = QStringLiteral("利用者番号を入れてエンターキーを押して下さい。");
const QString NoListText = QStringLiteral("貸出図書のリストがありません。");
const QString BookGoneText = QStringLiteral("図書データが見つからないので貸出処理が出来ません。");
const QString FailedText = QStringLiteral("貸出処理が正常に出来なかったので、もう一度実行してください。");

// Fails at once, before anything is written, while another desk holds the
// library's write lock. Nothing reads Reg.A1.
const QString WriteProbeSql = QStringLiteral("UPDATE reg SET A1='A' WHERE ID=1");

// The ledger row, the book's flag and the user's count of books not
// returned. A count never set counts as 0.
const QString LendSql = QStringLiteral(
    "INSERT INTO \n"
    "kashibo(Book_ID, name_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg, ISBN_ID) \n"
    "Values(:Book_ID,:name_ID,:seitoNo,:henkyakuyotei,:kashidashibi,:kashiFlg,:ISBN_ID); \n"
    "Update Book Set kashidashiF = 1 Where Book_ID=:Book_ID;\n"
    "Update Name Set mihenkyakuSU = IFNULL(mihenkyakuSU,0) +1 Where Name_ID=:Name_ID;");

// The borrower's own reservations of the title are fulfilled by the loan.
const QString DeleteOwnReservationsSql = QStringLiteral(
    "Delete From yoyaku\n"
    " Where (Book_ID=:PM1 or (ISBN_ID is Not Null and ISBN_ID<>'' and ISBN_ID=:PM2)) and Name_ID=:PM3;");

const QString CountFlaggedByIsbnSql = QStringLiteral("SELECT COUNT(*) FROM book WHERE ISBN=:key AND yoyakuF=1");
const QString ClearFlagsByIsbnSql = QStringLiteral("UPDATE book SET yoyakuF=0 WHERE ISBN=:key");
const QString ClearFlagOfCopySql = QStringLiteral("UPDATE book SET yoyakuF=0 WHERE book_ID=:PM1");

// The copy stays flagged exactly while reservations for it remain.
const QString FlagOfCopySql = QStringLiteral(
    "UPDATE Book SET yoyakuF = 1 WHERE Book_ID = :Book_ID AND (SELECT COUNT(*) FROM yoyaku WHERE Book_ID = :Book_ID) > 0;"
    "UPDATE Book SET yoyakuF = 0 WHERE Book_ID = :Book_ID AND (SELECT COUNT(*) FROM yoyaku WHERE Book_ID = :Book_ID) <= 0;");

const QColor LentColour{0x80, 0xFF, 0x80};

// A picked book that another desk lent after it was picked. The commit
// gives up as for any failure: no book is ever out twice.
struct LentElsewhere : std::runtime_error {
    LentElsewhere() : std::runtime_error("book already on loan") {}
};

}  // namespace

void LendingTab::Button1Click() {
    const QDate lendingDate = form_.lendingDate();
    const QDate dueDate = form_.dueDate();

    // The borrower: the user box holds the fixed number after a lookup.
    if (!desk_.dm.nameFind(Edit3->text())) {
        desk_.modal.info(this, NoUserText);
        return;
    }
    const QString nameId = desk_.dm.nameFQry.first().text(QStringLiteral("name_ID"));
    const QString seitoNo = desk_.dm.nameFQry.first().text(QStringLiteral("seito_No"));

    const store::Rows picked =
        desk_.dm.FDConnectionHM.query(QStringLiteral("SELECT * FROM wk01 ORDER BY BOOK_ID"));
    if (picked.isEmpty()) {
        desk_.modal.info(this, NoListText);
        return;
    }

    store::Connection& lib = desk_.dm.FDConnectionMain;
    const int keyLength = desk_.settings.isbnKeyLength;
    try {
        lib.execute(WriteProbeSql);

        // BEGIN IMMEDIATE: from its first read the desk holds the write
        // lock, so what it checks cannot change before it writes.
        store::Transaction transaction(lib);
        for (const store::Row& row : picked) {
            const qint64 bookId = row.integer(QStringLiteral("BOOK_ID"));
            if (!desk_.dm.BookFind(QString::number(bookId))) {
                // Let the other desks go on before the librarian reads this.
                lib.rollback();
                desk_.modal.info(this, BookGoneText);
                return;
            }
            const store::Row book = desk_.dm.bookFQry.first();
            if (book.boolean(QStringLiteral("kashidashiF")) || desk_.dm.kashiFind(QString::number(bookId)))
                throw LentElsewhere();

            const QString key = isbnKey(book.text(QStringLiteral("ISBN")), keyLength);
            lib.execute(LendSql, {{QStringLiteral("Book_ID"), bookId},
                                  {QStringLiteral("name_ID"), nameId},
                                  {QStringLiteral("seitoNo"), seitoNo},
                                  {QStringLiteral("henkyakuyotei"), dueDate},
                                  {QStringLiteral("kashidashibi"), lendingDate},
                                  {QStringLiteral("kashiFlg"), QStringLiteral("1")},
                                  {QStringLiteral("ISBN_ID"), key}});
            lib.execute(DeleteOwnReservationsSql, {{QStringLiteral("PM1"), bookId},
                                                   {QStringLiteral("PM2"), key},
                                                   {QStringLiteral("PM3"), nameId}});
            if (!key.isEmpty()) {
                const store::Params byIsbn{{QStringLiteral("key"), key}};
                if (lib.scalar(CountFlaggedByIsbnSql, byIsbn).toLongLong() == 1) lib.execute(ClearFlagsByIsbnSql, byIsbn);
            } else {
                lib.execute(ClearFlagOfCopySql, {{QStringLiteral("PM1"), bookId}});
            }
            lib.execute(FlagOfCopySql, {{QStringLiteral("Book_ID"), bookId}});
        }
        transaction.commit();
    } catch (const std::exception&) {
        // The transaction has rolled back on leaving the block; make sure,
        // then tell the librarian, who simply commits again.
        try {
            lib.rollback();
        } catch (const std::exception&) {
        }
        desk_.modal.info(this, FailedText);
        return;
    }

    // The books are lent: confirm the due date.
    if (RadioGroup6->itemIndex() == 0) {
        Tkakunin* kakunin = desk_.kakunin.get();
        kakunin->showMessage(QStringLiteral("貸出確認　\r\n返却日は") + dueDate.toString(QStringLiteral("yyyy/MM/dd")) +
                                 QStringLiteral("です。"),
                             LentColour);
    }

    // Ready for the next user. The loan count stays until the next lookup.
    clearUser();
    form_.closeOutstandingLoans();
    focusUserBox();
}

void LendingTab::Button2Click() {
    clearUser();
    focusUserBox();
    form_.closeOutstandingLoans();
    desk_.dm.kashiboFQry = store::Rows();
}
