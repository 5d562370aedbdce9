#include "engines/shared/ReservationsSql.h"

#include "core/IsbnKey.h"
#include "engines/RowsFromStore.h"
#include "engines/shared/Db.h"
#include "engines/shared/LibrarySql.h"
#include "engines/shared/Mapping.h"

namespace engines::shared {

using namespace engines::sql;

namespace {

const QString Key = QStringLiteral("PM1");

// The ISBN key of a book row in SQL, as isbnKey() computes it.
QString keyOfBook(const Db& db, const QString& prefix) {
    const QString len = db.onServer() ? QStringLiteral("CAST(:len AS integer)") : QStringLiteral(":len");
    return QStringLiteral("(CASE WHEN length(%1ISBN)=13 THEN substr(%1ISBN,1,%2) ELSE %1ISBN END)").arg(prefix, len);
}

// The key of the book :PM1 itself by the key length :len, for the reads of
// a scanned copy that would otherwise wait for the book to be read first:
// NULL when the book is gone or has no ISBN, which matches no reservation's
// key, as the empty key the desk passes then.
QString keyOfBookPM1(const Db& db) {
    return QStringLiteral("(SELECT %1 FROM Book kb WHERE kb.Book_ID=:PM1)").arg(keyOfBook(db, QStringLiteral("kb.")));
}

// The length :len bound for keyOfBook.
qint64 keyLength(int isbnKeyLength) { return isbnKeyLength == 13 ? 13 : 12; }

// The reservations of a copy or of any copy with the same non-empty ISBN
// key (`key`: :PM2, or keyOfBookPM1), oldest first (one without a time
// first, as the file orders it).
QString waitingSql(const Db& db, const QString& key) {
    return QStringLiteral("Select yoyakuDTime, Book_ID,Name_ID From yoyaku"
                          " where Book_ID=:PM1 or (ISBN_ID=%1 AND (ISBN_ID<>'' AND ISBN_ID is NOT NULL) )"
                          " Order By YoyakuDTime")
               .arg(key) +
           db.nullsFirst();
}

// ---- the reserved flags ----


// A copy is reserved while a reservation names it or its non-empty key.
QString reservedOf(const Db& db, const QString& book) {
    return QStringLiteral("(CASE WHEN EXISTS (SELECT 1 FROM yoyaku y WHERE y.Book_ID=%1.Book_ID"
                          " OR (%3(y.ISBN_ID,'')<>'' AND y.ISBN_ID=%2)) THEN 1 ELSE 0 END)")
        .arg(book, keyOfBook(db, book + QLatin1Char('.')), db.ifNull());
}

QString refreshCopySql(const Db& db) {
    return QStringLiteral("UPDATE Book SET yoyakuF=%1 WHERE Book_ID=:id").arg(reservedOf(db, QStringLiteral("Book")));
}
// Every copy of a title has an ISBN that begins with the title's key, so
// the range on the ISBN index finds them without reading the catalogue (on
// the server in byte order, on its index book_isbn_c, whatever collation
// the database has).
QString refreshTitleSql(const Db& db) {
    const QString isbn = db.onServer() ? QStringLiteral("(%1)").arg(db.inByteOrder(QStringLiteral("ISBN"))) : QStringLiteral("ISBN");
    return QStringLiteral("UPDATE Book SET yoyakuF=%1 WHERE %3>=:key AND %3<:keyEnd AND %2=:key")
        .arg(reservedOf(db, QStringLiteral("Book")), keyOfBook(db, QString()), isbn);
}
QString refreshAllSql(const Db& db) {
    return QStringLiteral("UPDATE Book SET yoyakuF=%1").arg(reservedOf(db, QStringLiteral("Book")));
}

// ---- the lists ----

// The reservation list: every reservation with the current data of its
// user, its book and the open loan of that book; each list appends its own
// WHERE and ORDER BY.
QString listOf(const Db& db) {
    return QStringLiteral(
               "SELECT  yoyaku.book_ID, yoyaku.yoyaku_No, yoyaku.yoyakubi, yoyaku.yoyakuDtime, yoyaku.memo,  name.name_ID, "
               "name.seito_No, name.name, Book.Book_ID, Book.ISBN, Book.syomei2,kashibo.* FROM yoyaku LEFT Join Book    ON "
               "yoyaku.Book_ID=Book.Book_ID LEFT Join kashibo ON yoyaku.Book_ID=kashibo.Book_ID AND kashibo.kashiFlg=%1 LEFT "
               "Join name    ON yoyaku.name_ID=name.name_ID ")
        .arg(db.openFlag());
}
QString byBookWhere(const QString& key) {
    return QStringLiteral(" where yoyaku.Book_ID = :PM1 or (yoyaku.ISBN_ID <> '' and yoyaku.ISBN_ID=%1) ").arg(key);
}

// The waiting list of the reservation notice.
QString noticeSql(const Db& db) {
    return QStringLiteral(
               "Select ISBN_ID,ISBN,name.Name_ID ,name.Seito_No,name.Name, yoyaku.yoyakuDTime, book.syomei2, yoyaku.Memo, "
               "Book.Book_ID, yoyaku.Yoyaku_No From yoyaku\n"
               "  Left Join Name On yoyaku.Name_ID=Name.Name_ID\n"
               "  Left Join Book On yoyaku.Book_ID=Book.Book_ID\n"
               " where yoyaku.Book_ID=:PM1 or ( (ISBN_ID<>'' and ISBN_ID=:PM2))\n"
               " Order By YoyakuDTime") +
           db.nullsFirst();
}

}  // namespace

QStringList ReservationsSql::waiting(qint64 bookId, const QString& isbnKey) {
    QStringList out;
    for (const store::Row& r : db_.query(waitingSql(db_, QStringLiteral(":PM2")), {{Key, bookId}, {QStringLiteral("PM2"), isbnKey}}))
        out << r.text(QStringLiteral("Name_ID"));
    return out;
}

QStringList ReservationsSql::waitingFor(qint64 bookId, int isbnKeyLength, const QString& ownKey) {
    if (!db_.onServer() && !ownKey.isEmpty()) return waiting(bookId, ownKey);
    QStringList out;
    for (const store::Row& r :
         db_.query(waitingSql(db_, keyOfBookPM1(db_)), {{Key, bookId}, {QStringLiteral("len"), keyLength(isbnKeyLength)}}))
        out << r.text(QStringLiteral("Name_ID"));
    return out;
}

qint64 ReservationsSql::lastNumber(qint64 bookId) {
    const store::Rows taken = db_.query(NumbersSql, {{Key, bookId}});
    return taken.isEmpty() ? qint64(0) : taken.last().integer(QStringLiteral("yoyaku_No"));
}

bool ReservationsSql::stillLastNumber(qint64 bookId, qint64 last) {
    return db_.expect(QStringLiteral("SELECT yoyaku_No FROM yoyaku WHERE Book_ID=:PM1 AND yoyaku_No>:last"),
                      {{Key, bookId}, {QStringLiteral("last"), last}}, false);
}

bool ReservationsSql::stillKey(qint64 bookId, const QString& isbnKey, int isbnKeyLength) {
    return db_.expect(QStringLiteral("SELECT Book_ID FROM Book WHERE Book_ID=:PM1 AND %1(%2,'')=:key")
                          .arg(db_.ifNull(), keyOfBook(db_, QString())),
                      {{Key, bookId}, {QStringLiteral("key"), isbnKey}, {QStringLiteral("len"), qint64(isbnKeyLength == 13 ? 13 : 12)}});
}

bool ReservationsSql::stillNoneWaitingBut(qint64 bookId, const QString& isbnKey, const QString& nameId) {
    return db_.expect(QStringLiteral("Select Book_ID From yoyaku where (Book_ID=:PM1 or (ISBN_ID=:PM2 AND ISBN_ID<>'' AND"
                                     " ISBN_ID is NOT NULL)) AND %1(Name_ID,'')<>:PM3")
                          .arg(db_.ifNull()),
                      {{Key, bookId}, {QStringLiteral("PM2"), isbnKey}, {QStringLiteral("PM3"), nameId}}, false);
}

void ReservationsSql::add(const core::NewReservation& r, qint64 number, const QDateTime& at) {
    db_.executeLater(InsertReservationSql, {{QStringLiteral("No"), number},
                                       {QStringLiteral("Book"), r.bookId},
                                       {QStringLiteral("NameId"), r.nameId},
                                       {QStringLiteral("SeitoNo"), r.seitoNo},
                                       {QStringLiteral("Name"), r.name},
                                       {QStringLiteral("Day"), store::isoDate(at.date())},
                                       {QStringLiteral("DTime"), store::isoDateTime(at)},
                                       {QStringLiteral("Key"), r.isbnKey}});
}

void ReservationsSql::removeOwn(qint64 bookId, const QString& isbnKey, const QString& nameId) {
    db_.executeLater(DeleteOwnSql, {{Key, bookId}, {QStringLiteral("PM2"), isbnKey}, {QStringLiteral("PM3"), nameId}});
}

void ReservationsSql::remove(qint64 bookId, const QString& nameId) {
    db_.executeLater(DeleteReservationSql, {{Key, bookId}, {QStringLiteral("PM3"), nameId}});
}

void ReservationsSql::adjust() { db_.execute(AdjustSql); }

void ReservationsSql::cleanUp() { db_.execute(CleanUpSql); }

void ReservationsSql::refreshFlags(qint64 bookId, int isbnKeyLength) {
    const store::Rows book = db_.query(BookIsbnSql, {{QStringLiteral("id"), bookId}});
    if (book.isEmpty()) return;
    refreshFlags(bookId, book.first().text(QStringLiteral("ISBN")), isbnKeyLength);
}

void ReservationsSql::refreshFlags(qint64 bookId, const QString& isbn, int isbnKeyLength) {
    const QString key = isbnKey(isbn, isbnKeyLength);
    const qint64 len = isbnKeyLength == 13 ? 13 : 12;
    if (key.isEmpty())
        db_.executeLater(refreshCopySql(db_), {{QStringLiteral("id"), bookId}, {QStringLiteral("len"), len}});
    else
        db_.executeLater(refreshTitleSql(db_), {{QStringLiteral("key"), key},
                                           {QStringLiteral("keyEnd"), key + QString::fromUcs4(U"\U0010FFFF")},
                                           {QStringLiteral("len"), len}});
}

void ReservationsSql::refreshAllFlags(int isbnKeyLength) {
    db_.executeLater(refreshAllSql(db_), {{QStringLiteral("len"), qint64(isbnKeyLength == 13 ? 13 : 12)}});
}

std::optional<qint64> ReservationsSql::copyOnShelfOf(qint64 bookId, int isbnKeyLength) {
    // The copies of the title by the range of ISBNs that begin with its
    // key, on the ISBN index (as the reserved flags find them), and the
    // key itself compared after.
    const QString key = QStringLiteral("(SELECT %1 FROM Book kb WHERE kb.BOOK_ID=:id)").arg(keyOfBook(db_, QStringLiteral("kb.")));
    const QString isbn = db_.onServer() ? QStringLiteral("(%1)").arg(db_.inByteOrder(QStringLiteral("ISBN"))) : QStringLiteral("ISBN");
    const QString last = db_.onServer() ? QStringLiteral("chr(1114111)") : QStringLiteral("char(1114111)");
    const QString sql = QStringLiteral(
                            "SELECT BOOK_ID FROM Book"
                            " WHERE (BOOK_ID=:id OR (%1<>'' AND %2>=%1 AND %2<%1||%3 AND %4=%1))"
                            " AND COALESCE(kashidashiF,0)=0 AND COALESCE(kintaiF,0)=0 AND COALESCE(haikiF,0)=0"
                            " ORDER BY BOOK_ID LIMIT 1")
                            .arg(key, isbn, last, keyOfBook(db_, QString()));
    const store::Rows r = db_.query(sql, {{QStringLiteral("id"), bookId}, {QStringLiteral("len"), keyLength(isbnKeyLength)}});
    if (r.isEmpty()) return std::nullopt;
    return r.first().integer(0);
}

QString ReservationsSql::listSql(const Db& db, const core::ReservationQuery& q) {
    const QString byTime = QStringLiteral("yoyakuDTime") + db.nullsFirst();
    return reservationListSql(
        q, {listOf(db), QStringLiteral(" Order By %1%2 , %3").arg(db.inByteOrder(QStringLiteral("name.Seito_No")), db.nullsFirst(), byTime),
            QStringLiteral(" Order By %1%2 , %3").arg(db.inByteOrder(QStringLiteral("name.name_ID")), db.nullsFirst(), byTime),
            byBookWhere(q.ownKeyLength ? keyOfBookPM1(db) : QStringLiteral(":PM2")), QStringLiteral(" Order By ") + byTime});
}

core::Rows ReservationsSql::list(const core::ReservationQuery& q) {
    store::Params params;
    if (q.kind == core::ReservationQuery::ByUser) params = {{Key, q.digits}};
    if (q.kind == core::ReservationQuery::ByBook) {
        params = {{Key, q.bookId}};
        if (q.ownKeyLength)
            params.insert(QStringLiteral("len"), keyLength(q.ownKeyLength));
        else
            params.insert(QStringLiteral("PM2"), q.isbnKey);
    }
    return toCore(db_.query(listSql(db_, q), params));
}

void ReservationsSql::storeMemo(qint64 bookId, qint64 number, const QString& memo) {
    db_.executeLater(MemoSql, {{Key, memo}, {QStringLiteral("PM2"), bookId}, {QStringLiteral("PM3"), number}});
}

core::Rows ReservationsSql::waitingList(qint64 bookId, const QString& isbnKey) {
    return toCore(db_.query(noticeSql(db_), {{Key, bookId}, {QStringLiteral("PM2"), isbnKey}}));
}

}  // namespace engines::shared
