/*
 * Builds and runs the two statements behind a daily list: the ledger rows of a span of days and
 * the number of different people in them. The kind chooses the day column, lending or return, and
 * the same choice must hold in both statements for the count to fit the rows. read binds one range
 * to both.
 */
#include "engines/shared/DailyListsSql.h"

#include "engines/RowsFromStore.h"
#include "engines/shared/Db.h"

namespace engines::shared {

namespace {

QString dayOf(const Db& db, const char* column) {
    const QString c = QString::fromLatin1(column);
    // DATE() drops a time of day, so a row stamped 09:30 on the last day still passes the
    // inclusive upper bound. A NULL day satisfies neither comparison, which keeps unreturned books
    // off the return list.
    return db.onServer() ? c : QStringLiteral("DATE(%1)").arg(c);
}

QString order(const Db& db) {
    // Within one user, rows without a return day come first, also on the lending list.
    return QStringLiteral("Order By  %1%2,  henkyakubi%2%3 ")
        .arg(db.inByteOrder(QStringLiteral("Seito_No")), db.nullsFirst(),
             db.onServer() ? QStringLiteral(", kashibo.AutoID") : QString());
}

}  // namespace

QString DailyListsSql::listSql(const Db& db, core::DailyKind kind) {
    // The left joins keep ledger rows without a matching user or book, such as those whose NAME_ID
    // HoldShelfSql::forget has set to NULL.
    if (kind == core::DailyKind::Lending)
        return QStringLiteral(
                   "Select Name.name_ID, Name.seito_No, Name.name, BOOK.syomei2, Book.NDC_ID, kashibo.* From kashibo Left "
                   "Join Book On kashibo.BOOK_ID=BOOK.BOOK_ID Left Join Name On kashibo.name_ID=NAME.name_ID where "
                   "%1>=:PM1 and %1<=:PM2 %2")
            .arg(dayOf(db, "kashidashibi"), order(db));
    return QStringLiteral(
               "Select Name.name_ID, Name.seito_No,Name.name, BOOK.syomei2,Book.NDC_ID,  kashibo.* From kashibo Left Join "
               "Book On kashibo.BOOK_ID=BOOK.BOOK_ID Left Join Name On kashibo.name_ID=NAME.name_ID where "
               "%1>=:PM1 and %1<=:PM2 %2")
        .arg(dayOf(db, "henkyakubi"), order(db));
}

QString DailyListsSql::peopleCountSql(const Db& db, core::DailyKind kind) {
    // COUNT(DISTINCT) skips NULL: three loans by one user, one by another and one without a
    // NAME_ID count as 2 people, though the list has five rows.
    if (kind == core::DailyKind::Lending)
        return QStringLiteral("Select Count(distinct(Name_ID)) From kashibo \r"
                              "where %1>=:PM1 and %1<=:PM2")
            .arg(dayOf(db, "kashidashibi"));
    return QStringLiteral("Select Count(distinct(Name_ID)) From kashibo \r"
                          "where %1>=:PM1 and %1<=:PM2 ")
        .arg(dayOf(db, "henkyakubi"));
}

core::DailyList DailyListsSql::read(core::DailyKind kind, const QDate& from, const QDate& to) {
    // The days bind as ISO dates, the form DATE() gives; the schema's
    // indexes on the days answer both statements without reading the whole
    // ledger.
    const store::Params range{{QStringLiteral("PM1"), from}, {QStringLiteral("PM2"), to}};
    core::DailyList list;
    list.people = store::Row::asText(db_.scalar(peopleCountSql(db_, kind), range));
    list.rows = toCore(db_.query(listSql(db_, kind), range));
    return list;
}

}  // namespace engines::shared
