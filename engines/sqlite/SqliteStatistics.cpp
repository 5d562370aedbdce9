#include "engines/sqlite/SqliteStatistics.h"

#include "engines/shared/Mapping.h"
#include "engines/sqlite/SqliteLibrary.h"
#include "store/U_DM.h"

namespace engines::sqlite {

namespace {

// The year's loans by the borrower's class and month, and the registered
// users of each class who borrowed (month 0). The ledger rows are first
// counted per borrower and month, so that Name is looked up once per
// borrower and month instead of once per loan. A user no longer in Name
// gives gone=1; a class code stored as empty text counts as none. A row
// that has forgotten its borrower counts in the class it kept (and as
// unregistered when its user was gone then); its borrower counts through
// YearReaders, by the user's class now. The range on DATE(kashidashibi)
// is what the index answers.
const char* const kClassLoansSql =
    "WITH per AS MATERIALIZED ("
    " SELECT k.NAME_ID AS who, CASE WHEN k.wasurebi IS NULL THEN 0 ELSE 1 END AS lost, k.kashiSyozoku AS lostClass,"
    " k.kashiTouroku AS lostReg, CAST(substr(DATE(k.kashidashibi), 6, 2) AS INTEGER) AS month, COUNT(*) AS loans"
    " FROM kashibo k WHERE DATE(k.kashidashibi) BETWEEN :first AND :last"
    " GROUP BY k.NAME_ID, lost, lostClass, lostReg, month),"
    " j AS MATERIALIZED ("
    " SELECT CASE WHEN per.lost = 1 THEN (CASE WHEN per.lostReg = 1 THEN 0 ELSE 1 END)"
    " WHEN n.NAME_ID IS NULL THEN 1 ELSE 0 END AS gone,"
    " CASE WHEN per.lost = 1 THEN per.lostClass ELSE NULLIF(n.syozoku_ID, '') END AS class,"
    " per.who, per.month, per.loans"
    " FROM per LEFT JOIN Name n ON n.NAME_ID = per.who)"
    " SELECT gone, class, month, SUM(loans) AS loans FROM j GROUP BY gone, class, month"
    " UNION ALL"
    " SELECT 0, class, 0, COUNT(DISTINCT who) FROM ("
    " SELECT who, class FROM j WHERE gone = 0 AND who IS NOT NULL"
    " UNION SELECT r.NAME_ID, NULLIF(n.syozoku_ID, '') FROM YearReaders r JOIN Name n ON n.NAME_ID = r.NAME_ID"
    " WHERE r.nendo = :year)"
    " GROUP BY class";

// The year's loans by the book's NDC main class and month, counted per
// book and month before Book is looked up. A book whose class number is
// missing, no number or outside 0..999 (or that is gone) gives ndc=-1.
const char* const kNdcLoansSql =
    "WITH per AS MATERIALIZED ("
    " SELECT k.BOOK_ID AS book, CAST(substr(DATE(k.kashidashibi), 6, 2) AS INTEGER) AS month, COUNT(*) AS loans"
    " FROM kashibo k WHERE DATE(k.kashidashibi) BETWEEN :first AND :last"
    " GROUP BY k.BOOK_ID, month)"
    " SELECT CASE WHEN typeof(b.NDC_ID) IN ('integer', 'real') AND b.NDC_ID >= 0 AND b.NDC_ID < 1000"
    " THEN CAST(b.NDC_ID / 100 AS INTEGER) ELSE -1 END AS ndc,"
    " per.month, SUM(per.loans) AS loans"
    " FROM per LEFT JOIN Book b ON b.BOOK_ID = per.book"
    " GROUP BY ndc, per.month";

const char* const kUsersSql =
    "SELECT NULLIF(syozoku_ID, '') AS class, COUNT(*) AS users FROM Name GROUP BY class";

const char* const kClassNamesSql = "SELECT SYOZOKU_ID, SYOZOKU FROM SYOZOKU";

const char* const kNdcNamesSql =
    "SELECT CAST(NDC_ID / 100 AS INTEGER), NDC FROM NDC"
    " WHERE NDC_ID IN (0, 100, 200, 300, 400, 500, 600, 700, 800, 900)";

// The titles lent most often: the copies of one ISBN key together, a copy
// without a key alone. The title is that of the lowest-numbered copy lent
// in the year that is still in Book. Equal counts by title, key and book
// number, so the order never depends on the order of the ledger.
const char* const kTopSql =
    "WITH g AS ("
    " SELECT CASE WHEN COALESCE(k.ISBN_ID, '') <> '' THEN k.ISBN_ID END AS isbn,"
    " CASE WHEN COALESCE(k.ISBN_ID, '') = '' THEN k.BOOK_ID END AS book,"
    " COUNT(*) AS loans, COUNT(DISTINCT k.BOOK_ID) AS copies,"
    " MIN(b.BOOK_ID) AS present, MIN(k.BOOK_ID) AS lent"
    " FROM kashibo k LEFT JOIN Book b ON b.BOOK_ID = k.BOOK_ID"
    " WHERE DATE(k.kashidashibi) BETWEEN :first AND :last"
    " GROUP BY isbn, book)"
    " SELECT COALESCE(g.isbn, ''), COALESCE(g.present, g.lent), g.copies, g.loans, COALESCE(t.syomei2, '') AS title,"
    " g.present IS NOT NULL"
    " FROM g LEFT JOIN Book t ON t.BOOK_ID = g.present"
    " ORDER BY g.loans DESC, title, COALESCE(g.isbn, ''), COALESCE(g.present, g.lent)"
    " LIMIT :top";

}  // namespace

SqliteStatistics::SqliteStatistics(TDM& dm) : dm_(dm) {}

core::YearFigures SqliteStatistics::schoolYear(const core::SchoolYear& year) {
    return translated([&] {
        store::Connection& lib = dm_.FDConnectionMain;
        const store::Params range{{QStringLiteral("first"), year.first()}, {QStringLiteral("last"), year.last()}};

        // One snapshot for every table: a deferred read transaction, so
        // that a loan made at another desk meanwhile shows in all the
        // tables or in none, and no write lock is taken.
        const bool own = !lib.inTransaction();
        if (own) lib.execute(QStringLiteral("BEGIN"));
        store::Rows classLoans, ndcLoans, users, classNames, ndcNames, top;
        try {
            store::Params classParams = range;
            classParams.insert(QStringLiteral("year"), qint64(year.year));
            classLoans = lib.query(QString::fromLatin1(kClassLoansSql), classParams);
            ndcLoans = lib.query(QString::fromLatin1(kNdcLoansSql), range);
            users = lib.query(QString::fromLatin1(kUsersSql));
            classNames = lib.query(QString::fromLatin1(kClassNamesSql));
            ndcNames = lib.query(QString::fromLatin1(kNdcNamesSql));
            store::Params topParams = range;
            topParams.insert(QStringLiteral("top"), qint64(core::YearFigures::TopCount));
            top = lib.query(QString::fromLatin1(kTopSql), topParams);
            if (own) lib.execute(QStringLiteral("COMMIT"));
        } catch (...) {
            if (own && lib.inTransaction()) {
                try {
                    lib.execute(QStringLiteral("ROLLBACK"));
                } catch (const store::DbError&) {
                }
            }
            throw;
        }

        return engines::shared::yearFiguresFrom(year, {classLoans, ndcLoans, users, classNames, ndcNames, top});
    });
}

}  // namespace engines::sqlite
