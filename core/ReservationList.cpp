#include "core/ReservationList.h"

#include "store/IsbnKey.h"
#include "store/U_DM.h"

namespace core {

const QString ReservationList::BaseSql = QStringLiteral(
    "SELECT  yoyaku.book_ID, yoyaku.yoyaku_No, yoyaku.yoyakubi, yoyaku.yoyakuDtime, yoyaku.memo,  name.name_ID, "
    "name.seito_No, name.name, Book.Book_ID, Book.ISBN, Book.syomei2,kashibo.* FROM yoyaku LEFT Join Book    ON "
    "yoyaku.Book_ID=Book.Book_ID LEFT Join kashibo ON yoyaku.Book_ID=kashibo.Book_ID AND kashibo.kashiFlg=1 LEFT "
    "Join name    ON yoyaku.name_ID=name.name_ID ");

const QString ReservationList::ByBookWhere =
    QStringLiteral(" where yoyaku.Book_ID = :PM1 or (yoyaku.ISBN_ID <> '' and yoyaku.ISBN_ID=:PM2) ");
const QString ReservationList::ByBookOrder = QStringLiteral(" Order By yoyakuDTime");

store::Rows ReservationList::open(store::Connection& library, const ListSort& sort, int userScheme) const {
    return sort.apply(library.query(sql, params), userScheme);
}

void ReservationList::storeMemo(store::Connection& library, const store::Row& row, const QString& memo) {
    library.execute(QStringLiteral("Update Yoyaku Set Memo = :PM1 Where Book_ID = :PM2 and Yoyaku_No = :PM3"),
                    {{QStringLiteral("PM1"), memo},
                     {QStringLiteral("PM2"), row.integer(QStringLiteral("Book_ID"))},
                     {QStringLiteral("PM3"), row.integer(QStringLiteral("yoyaku_No"))}});
}

QString ReservationList::isbnKeyOfBook(TDM& dm, qint64 n) {
    const store::Rows book = dm.FDConnectionMain.query(QStringLiteral("SELECT * FROM Book WHERE book_ID=:PM1"),
                                                       {{QStringLiteral("PM1"), n}});
    if (book.isEmpty()) return QString();
    return isbnKey(book.first().text(QStringLiteral("ISBN")), dm.settings.isbnKeyLength);
}

ReservationList ReservationList::byBook(TDM& dm, qint64 n) {
    ReservationList list;
    list.sql = BaseSql + ByBookWhere + ByBookOrder;
    list.params = {{QStringLiteral("PM1"), n}, {QStringLiteral("PM2"), isbnKeyOfBook(dm, n)}};
    return list;
}

}  // namespace core
