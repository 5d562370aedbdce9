/*
 * Builds the list of loans lent or returned within a span of days, with the number of different
 * people in it. The kind picks the date column that both statements filter on, and read gives both
 * the same range, so the head count and the rows describe the same days.
 */
#include "engines/sqlite/SqliteDailyLists.h"

#include "engines/RowsFromStore.h"

#include "engines/sqlite/SqliteLibrary.h"
#include "store/U_DM.h"

namespace engines::sqlite {

// The left joins keep a ledger row in the list even when its book or user record is gone.
QString SqliteDailyLists::listSql(core::DailyKind kind) {
    if (kind == core::DailyKind::Lending)
        return QStringLiteral(
            "Select Name.name_ID, Name.seito_No, Name.name, BOOK.syomei2, Book.NDC_ID, kashibo.* From kashibo Left "
            "Join Book On kashibo.BOOK_ID=BOOK.BOOK_ID Left Join Name On kashibo.name_ID=NAME.name_ID where "
            "DATE(kashidashibi)>=:PM1 and DATE(kashidashibi)<=:PM2 Order By  Seito_No,  henkyakubi ");
    // A loan whose henkyakubi is NULL fails both comparisons and stays off the return list.
    return QStringLiteral(
        "Select Name.name_ID, Name.seito_No,Name.name, BOOK.syomei2,Book.NDC_ID,  kashibo.* From kashibo Left Join "
        "Book On kashibo.BOOK_ID=BOOK.BOOK_ID Left Join Name On kashibo.name_ID=NAME.name_ID where "
        "DATE(henkyakubi)>=:PM1 and DATE(henkyakubi)<=:PM2 Order By  Seito_No,  henkyakubi ");
}

// A user with three loans in the span counts once, and rows with a NULL Name_ID are not counted.
// The date filter must stay the same as in listSql.
QString SqliteDailyLists::peopleCountSql(core::DailyKind kind) {
    if (kind == core::DailyKind::Lending)
        return QStringLiteral("Select Count(distinct(Name_ID)) From kashibo \r"
                              "where DATE(kashidashibi)>=:PM1 and DATE(kashidashibi)<=:PM2");
    return QStringLiteral("Select Count(distinct(Name_ID)) From kashibo \r"
                          "where DATE(henkyakubi)>=:PM1 and DATE(henkyakubi)<=:PM2 ");
}

core::DailyList SqliteDailyLists::read(core::DailyKind kind, const QDate& from, const QDate& to) {
    // The days bind as ISO dates, the form DATE() gives; the schema's
    // indexes on DATE(kashidashibi) and DATE(henkyakubi) answer both
    // statements without reading the whole ledger.
    return translated([&] {
        const store::Params range{{QStringLiteral("PM1"), from}, {QStringLiteral("PM2"), to}};
        core::DailyList list;
        list.people = store::Row::asText(dm_.FDConnectionMain.scalar(peopleCountSql(kind), range));
        list.rows = toCore(dm_.FDConnectionMain.query(listSql(kind), range));
        return list;
    });
}

}  // namespace engines::sqlite
