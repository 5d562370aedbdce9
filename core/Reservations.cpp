#include "core/Reservations.h"

#include "store/EntryRules.h"
#include "store/IsbnKey.h"
#include "store/U_DM.h"

namespace core {

namespace {

const QString InsertSql = QStringLiteral(
    "INSERT INTO yoyaku (yoyaku_No, Book_ID, Name_ID, Seito_No, Name, yoyakubi, "
    "yoyakuDTime, ISBN_ID) VALUES (:No, :Book, :NameId, :SeitoNo, :Name, :Day, "
    ":DTime, :Key)");
// The ISBN key of a book row in SQL, as isbnKey() computes it.
const QString KeyOfBook = QStringLiteral("(CASE WHEN length(%1ISBN)=13 THEN substr(%1ISBN,1,:len) ELSE %1ISBN END)");

// A copy is reserved while a reservation names it or its non-empty key.
QString reservedOf(const QString& book) {
    return QStringLiteral("(CASE WHEN EXISTS (SELECT 1 FROM yoyaku y WHERE y.Book_ID=%1.Book_ID"
                          " OR (IFNULL(y.ISBN_ID,'')<>'' AND y.ISBN_ID=%2)) THEN 1 ELSE 0 END)")
        .arg(book, KeyOfBook.arg(book + QLatin1Char('.')));
}

const QString BookIsbnSql = QStringLiteral("SELECT ISBN FROM Book WHERE Book_ID=:id");
const QString RefreshCopySql =
    QStringLiteral("UPDATE Book SET yoyakuF=%1 WHERE Book_ID=:id").arg(reservedOf(QStringLiteral("Book")));
// Every copy of a title has an ISBN that begins with the title's key, so
// the range on the ISBN index finds them without reading the catalogue.
const QString RefreshTitleSql = QStringLiteral("UPDATE Book SET yoyakuF=%1 WHERE ISBN>=:key AND ISBN<:keyEnd AND %2=:key")
                                    .arg(reservedOf(QStringLiteral("Book")), KeyOfBook.arg(QString()));
const QString RefreshAllSql = QStringLiteral("UPDATE Book SET yoyakuF=%1").arg(reservedOf(QStringLiteral("Book")));

const QString DeleteSql = QStringLiteral(
    "Delete From yoyaku Where Book_ID=:PM1 and Name_ID=:PM3;"
    "Delete From yoyaku Where Book_ID is null;"
    "Delete From yoyaku Where name_ID is null;");

const QString AdjustSql = QStringLiteral(
    "UPDATE yoyaku SET Seito_No = (SELECT n.seito_No FROM Name n WHERE n.NAME_ID = yoyaku.Name_ID), "
    "Name = (SELECT n.NAME FROM Name n WHERE n.NAME_ID = yoyaku.Name_ID) "
    "WHERE EXISTS (SELECT 1 FROM Name n WHERE n.NAME_ID = yoyaku.Name_ID);"
    "UPDATE yoyaku SET ISBN_ID = (SELECT b.ISBN FROM Book b WHERE b.BOOK_ID = yoyaku.Book_ID) "
    "WHERE EXISTS (SELECT 1 FROM Book b WHERE b.BOOK_ID = yoyaku.Book_ID);");

const QString CleanUpSql = QStringLiteral(
    "DELETE FROM kashibo  WHERE kashibo.Book_ID not IN (Select Book_ID From Book);"
    "DELETE FROM yoyaku  WHERE yoyaku.Book_ID not In (Select Book_ID From Book)");

}  // namespace

const QString Reservations::NoticeSql = QStringLiteral(
    "Select ISBN_ID,ISBN,name.Name_ID ,name.Seito_No,name.Name, yoyaku.yoyakuDTime, book.syomei2, yoyaku.Memo, "
    "Book.Book_ID, yoyaku.Yoyaku_No From yoyaku\n"
    "  Left Join Name On yoyaku.Name_ID=Name.Name_ID\n"
    "  Left Join Book On yoyaku.Book_ID=Book.Book_ID\n"
    " where yoyaku.Book_ID=:PM1 or ( (ISBN_ID<>'' and ISBN_ID=:PM2))\n"
    " Order By YoyakuDTime");

void refreshReservedFlags(store::Connection& lib, qint64 bookId, int isbnKeyLength) {
    const store::Rows book = lib.query(BookIsbnSql, {{QStringLiteral("id"), bookId}});
    if (book.isEmpty()) return;
    const QString key = isbnKey(book.first().text(QStringLiteral("ISBN")), isbnKeyLength);
    const qint64 len = isbnKeyLength == 13 ? 13 : 12;
    if (key.isEmpty())
        lib.execute(RefreshCopySql, {{QStringLiteral("id"), bookId}, {QStringLiteral("len"), len}});
    else
        lib.execute(RefreshTitleSql, {{QStringLiteral("key"), key},
                                      {QStringLiteral("keyEnd"), key + QString::fromUcs4(U"\U0010FFFF")},
                                      {QStringLiteral("len"), len}});
}

void refreshAllReservedFlags(store::Connection& lib, int isbnKeyLength) {
    lib.execute(RefreshAllSql, {{QStringLiteral("len"), qint64(isbnKeyLength == 13 ? 13 : 12)}});
}

Reservations::Reservations(TDM& dm) : dm_(dm) {}

BookForReservation Reservations::confirmBook(qint64 n, int embargoDays) {
    BookForReservation out;
    if (!dm_.BookFind(QString::number(n))) return out;
    const store::Row& book = dm_.bookFQry.first();
    const QDateTime registered = book.dateTime(QStringLiteral("tourokubi"));
    if (registered.isValid() && entry::daysSince(registered, dm_.clock.today()) < embargoDays) {
        out.result = BookForReservation::NotYet;
        return out;
    }
    if (book.boolean(QStringLiteral("haikiF")) || book.boolean(QStringLiteral("kintaiF"))) {
        out.result = BookForReservation::Barred;
        return out;
    }
    out.result = BookForReservation::Ok;
    out.title = book.text(QStringLiteral("syomei2"));
    return out;
}

std::optional<QString> Reservations::prepare(qint64 n) {
    if (!dm_.BookFind(QString::number(n))) return std::nullopt;
    const QString key = isbnKey(dm_.bookFQry.first().text(QStringLiteral("ISBN")), dm_.settings.isbnKeyLength);
    dm_.yoyakuBook(QString::number(n));
    return key;
}

std::optional<store::Row> Reservations::findUser(const QString& number) {
    if (!dm_.nameFind(number)) return std::nullopt;
    return dm_.nameFQry.first();
}

bool Reservations::reserve(const NewReservation& r, const QDateTime& now, const std::function<void()>& beforeInsert) {
    try {
        const store::Rows& taken = dm_.yoyakuAddQry;
        const qint64 next = (taken.isEmpty() ? 0 : taken.last().integer(QStringLiteral("yoyaku_No"))) + 1;
        if (beforeInsert) beforeInsert();
        store::Connection& lib = dm_.FDConnectionMain;
        // One transaction: a desk stopped between the row and the flags, or
        // another desk deleting the title's last reservation meanwhile,
        // would leave a reservation without its flag.
        store::Transaction t(lib);
        lib.execute(InsertSql, {{QStringLiteral("No"), next},
                                {QStringLiteral("Book"), r.bookId},
                                {QStringLiteral("NameId"), r.nameId},
                                {QStringLiteral("SeitoNo"), r.seitoNo},
                                {QStringLiteral("Name"), r.name},
                                {QStringLiteral("Day"), store::isoDate(now.date())},
                                {QStringLiteral("DTime"), store::isoDateTime(now)},
                                {QStringLiteral("Key"), r.isbnKey}});
        refreshReservedFlags(lib, r.bookId, dm_.settings.isbnKeyLength);
        t.commit();
    } catch (const store::DbError&) {
        return false;
    }
    return true;
}

ReservationList Reservations::all() { return ReservationList{ReservationList::BaseSql, {}}; }

ReservationList Reservations::allByUser() {
    QString sql = ReservationList::BaseSql;
    if (dm_.settings.scheme() == UserScheme::OperationalNumber)
        sql += QStringLiteral(" Order By name.Seito_No , yoyakuDTime");
    else if (dm_.settings.scheme() == UserScheme::FixedNumber)
        sql += QStringLiteral(" Order By name.name_ID , yoyakuDTime");
    return ReservationList{sql, {}};
}

ReservationList Reservations::byUser(const QString& digits) {
    const QString where = digits.size() == 5 ? QStringLiteral(" where name.Seito_No = :PM1")
                                             : QStringLiteral(" where name.Name_ID = :PM1");
    return ReservationList{ReservationList::BaseSql + where + QStringLiteral(" Order By yoyakuDTime"),
                           {{QStringLiteral("PM1"), digits}}};
}

ReservationList Reservations::byBook(qint64 n) { return ReservationList::byBook(dm_, n); }

void Reservations::remove(qint64 bookId, const QString& nameId, const QString&) {
    store::Connection& lib = dm_.FDConnectionMain;
    store::Transaction t(lib);
    lib.execute(DeleteSql, {{QStringLiteral("PM1"), bookId}, {QStringLiteral("PM3"), nameId}});
    // The key is the book's own: the list's column may hold the whole ISBN.
    refreshReservedFlags(lib, bookId, dm_.settings.isbnKeyLength);
    t.commit();
}

void Reservations::adjust() {
    // One transaction: on a network share that is one write instead of one
    // per row, and a failure changes nothing.
    store::Connection& lib = dm_.FDConnectionMain;
    store::Transaction t(lib);
    lib.execute(AdjustSql);
    refreshAllReservedFlags(lib, dm_.settings.isbnKeyLength);
    t.commit();
}

bool Reservations::cleanUp() {
    try {
        store::Connection& lib = dm_.FDConnectionMain;
        store::Transaction t(lib);
        lib.execute(CleanUpSql);
        t.commit();
    } catch (const store::DbError&) {
        return false;
    }
    return true;
}

store::Rows Reservations::waitingList(qint64 PM1, const QString& PM2) {
    return dm_.FDConnectionMain.query(NoticeSql, {{QStringLiteral("PM1"), PM1}, {QStringLiteral("PM2"), PM2}});
}

}  // namespace core
