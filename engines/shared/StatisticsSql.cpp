#include "engines/shared/StatisticsSql.h"

#include "engines/shared/Db.h"
#include "engines/shared/Mapping.h"

namespace engines::shared {

namespace {

// The pieces that differ: the day of a ledger row, its month, a class code
// (stored as empty text on an old file: none), a sum as a whole number.
struct Words {
    QString day, month, nameClass, userClass, sum, ndc, ndcMain, byText, top;
    // The groups of the NDC and top statements by position on the server,
    // where a name in GROUP BY means an input column first (Book.ISBN for
    // "isbn").
    QString ndcGroup, topGroup;
};

Words wordsOf(const Db& db) {
    if (db.onServer())
        return {QStringLiteral("k.kashidashibi"),
                QStringLiteral("CAST(EXTRACT(MONTH FROM k.kashidashibi) AS integer)"),
                QStringLiteral("n.syozoku_ID"),
                QStringLiteral("syozoku_ID"),
                QStringLiteral("CAST(SUM(%1) AS bigint)"),
                QStringLiteral("CASE WHEN b.NDC_ID >= 0 AND b.NDC_ID < 1000 THEN CAST(trunc(b.NDC_ID / 100) AS integer) ELSE -1 END"),
                QStringLiteral("CAST(trunc(NDC_ID / 100) AS integer)"),
                QStringLiteral("COALESCE(t.syomei2, '') COLLATE \"C\", COALESCE(g.isbn, '') COLLATE \"C\""),
                QStringLiteral("CAST(:top AS bigint)"),
                QStringLiteral("1, 2"),
                QStringLiteral("1, 2")};
    return {QStringLiteral("DATE(k.kashidashibi)"),
            QStringLiteral("CAST(substr(DATE(k.kashidashibi), 6, 2) AS INTEGER)"),
            QStringLiteral("NULLIF(n.syozoku_ID, '')"),
            QStringLiteral("NULLIF(syozoku_ID, '')"),
            QStringLiteral("SUM(%1)"),
            QStringLiteral("CASE WHEN typeof(b.NDC_ID) IN ('integer', 'real') AND b.NDC_ID >= 0 AND b.NDC_ID < 1000"
                           " THEN CAST(b.NDC_ID / 100 AS INTEGER) ELSE -1 END"),
            QStringLiteral("CAST(NDC_ID / 100 AS INTEGER)"),
            QStringLiteral("title, COALESCE(g.isbn, '')"),
            QStringLiteral(":top"),
            QStringLiteral("ndc, per.month"),
            QStringLiteral("isbn, book")};
}

// The year's loans by the borrower's class and month, and the registered
// users of each class who borrowed (month 0). The ledger rows are first
// counted per borrower and month, so that Name is looked up once per
// borrower and month instead of once per loan. A user no longer in Name
// gives gone=1. The range on the day is what the index answers.
QString classLoansSql(const Words& w) {
    return QStringLiteral(
               "WITH per AS MATERIALIZED ("
               " SELECT k.NAME_ID AS who, %2 AS month, COUNT(*) AS loans"
               " FROM kashibo k WHERE %1 BETWEEN :first AND :last"
               " GROUP BY k.NAME_ID, month),"
               " j AS MATERIALIZED ("
               " SELECT CASE WHEN n.NAME_ID IS NULL THEN 1 ELSE 0 END AS gone, %3 AS class,"
               " per.who, per.month, per.loans"
               " FROM per LEFT JOIN Name n ON n.NAME_ID = per.who)"
               " SELECT gone, class, month, %4 AS loans FROM j GROUP BY gone, class, month"
               " UNION ALL"
               " SELECT 0, class, 0, COUNT(DISTINCT who) FROM j WHERE gone = 0 GROUP BY class")
        .arg(w.day, w.month, w.nameClass, w.sum.arg(QStringLiteral("loans")));
}

// The year's loans by the book's NDC main class and month, counted per
// book and month before Book is looked up. A book whose class number is
// missing, no number or outside 0..999 (or that is gone) gives ndc=-1.
QString ndcLoansSql(const Words& w) {
    return QStringLiteral(
               "WITH per AS MATERIALIZED ("
               " SELECT k.BOOK_ID AS book, %2 AS month, COUNT(*) AS loans"
               " FROM kashibo k WHERE %1 BETWEEN :first AND :last"
               " GROUP BY k.BOOK_ID, month)"
               " SELECT %3 AS ndc,"
               " per.month, %4 AS loans"
               " FROM per LEFT JOIN Book b ON b.BOOK_ID = per.book"
               " GROUP BY %5")
        .arg(w.day, w.month, w.ndc, w.sum.arg(QStringLiteral("per.loans")), w.ndcGroup);
}

QString usersSql(const Words& w) {
    return QStringLiteral("SELECT %1 AS class, COUNT(*) AS users FROM Name GROUP BY class").arg(w.userClass);
}

const QString ClassNamesSql = QStringLiteral("SELECT SYOZOKU_ID, SYOZOKU FROM SYOZOKU");

QString ndcNamesSql(const Words& w) {
    return QStringLiteral("SELECT %1, NDC FROM NDC"
                          " WHERE NDC_ID IN (0, 100, 200, 300, 400, 500, 600, 700, 800, 900)")
        .arg(w.ndcMain);
}

// The titles lent most often: the copies of one ISBN key together, a copy
// without a key alone. The title is that of the lowest-numbered copy lent
// in the year that is still in Book. Equal counts by title, key and book
// number, so the order never depends on the order of the ledger.
QString topSql(const Words& w) {
    return QStringLiteral(
               "WITH g AS ("
               " SELECT CASE WHEN COALESCE(k.ISBN_ID, '') <> '' THEN k.ISBN_ID END AS isbn,"
               " CASE WHEN COALESCE(k.ISBN_ID, '') = '' THEN k.BOOK_ID END AS book,"
               " COUNT(*) AS loans, COUNT(DISTINCT k.BOOK_ID) AS copies,"
               " MIN(b.BOOK_ID) AS present, MIN(k.BOOK_ID) AS lent"
               " FROM kashibo k LEFT JOIN Book b ON b.BOOK_ID = k.BOOK_ID"
               " WHERE %1 BETWEEN :first AND :last"
               " GROUP BY %4)"
               " SELECT COALESCE(g.isbn, ''), COALESCE(g.present, g.lent), g.copies, g.loans, COALESCE(t.syomei2, '') AS title,"
               " g.present IS NOT NULL"
               " FROM g LEFT JOIN Book t ON t.BOOK_ID = g.present"
               " ORDER BY g.loans DESC, %2, COALESCE(g.present, g.lent)"
               " LIMIT %3")
        .arg(w.day, w.byText, w.top, w.topGroup);
}

}  // namespace

core::YearFigures StatisticsSql::schoolYear(const core::SchoolYear& year) {
    const Words w = wordsOf(db_);
    const store::Params range{{QStringLiteral("first"), year.first()}, {QStringLiteral("last"), year.last()}};
    YearRows rows;
    // One snapshot for every table: a loan made at another desk meanwhile
    // shows in all the tables or in none, and no write lock is taken.
    db_.snapshot([&] {
        rows.classLoans = db_.query(classLoansSql(w), range);
        rows.ndcLoans = db_.query(ndcLoansSql(w), range);
        rows.users = db_.query(usersSql(w));
        rows.classNames = db_.query(ClassNamesSql);
        rows.ndcNames = db_.query(ndcNamesSql(w));
        store::Params topParams = range;
        topParams.insert(QStringLiteral("top"), qint64(core::YearFigures::TopCount));
        rows.top = db_.query(topSql(w), topParams);
    });
    return yearFiguresFrom(year, rows);
}

}  // namespace engines::shared
