// The school year in figures (貸出統計): the loans of one school year
// (April to March) by month and class, by month and NDC main class, the
// titles lent most often, and how many users of each class borrowed at
// all. Only counts: no user's name or number leaves the engine.
//
// A loan counts in the month of its lending date (kashibo.kashidashibi);
// returns are not counted and a renewal is no new loan. Classes are the
// users' classes now (Name.syozoku_ID), so the tables follow today's
// classes, which are the year's classes once the year has begun.
#pragma once

#include <QDate>
#include <QString>
#include <QVector>
#include <array>

#include "core/StocktakingRecords.h"

namespace core {

// Loans per month of a school year: index 0 is April, 11 is March.
using MonthCounts = std::array<qint64, 12>;

struct SchoolYear {
    int year = 0;  // the calendar year of its April

    QDate first() const { return QDate(year, 4, 1); }
    QDate last() const { return QDate(year + 1, 3, 31); }
    // "2025年度"
    QString caption() const { return QStringLiteral("%1年度").arg(year); }

    // The school year a day belongs to: January to March belong to the
    // year that began the April before.
    static SchoolYear of(const QDate& day) { return {day.month() < 4 ? day.year() - 1 : day.year()}; }
    // 0 for April .. 11 for March.
    static int monthIndex(int calendarMonth) { return (calendarMonth + 8) % 12; }
    // 4, 5, .. 12, 1, 2, 3.
    static int calendarMonth(int index) { return (index + 3) % 12 + 1; }
    // "4月" .. "3月"
    static QString monthCaption(int index) { return QStringLiteral("%1月").arg(calendarMonth(index)); }
};

qint64 sum(const MonthCounts& m);

// One row of 月別・クラス別 and 利用状況.
struct ClassLine {
    enum Kind {
        Class,         // a class code of the users (named from SYOZOKU when it is there)
        NoClass,       // users without a class: "（所属なし）"
        Unregistered,  // loans whose user is no longer in the user table
    };
    Kind kind = Class;
    qint64 code = 0;    // SYOZOKU_ID, for Class
    QString name;       // what the row shows
    MonthCounts loans{};
    qint64 users = 0;      // the class's users now
    qint64 borrowers = 0;  // of them, those who borrowed at least once in the year

    qint64 total() const { return sum(loans); }
};

// One row of 分類別: NDC main class 0 to 9, or none.
struct NdcLine {
    int mainClass = -1;  // 0..9; -1: "分類なし" (no class number, or the book is gone)
    QString name;        // the name of 0, 100, .. 900 in the NDC table; may be empty
    MonthCounts loans{};

    qint64 total() const { return sum(loans); }
    // "9 文学", "9", "分類なし"
    QString label() const;
};

// One title of よく借りられた本: the copies of one ISBN key together, a
// copy without an ISBN key alone.
struct TopTitle {
    int rank = 0;         // 1, 2, 2, 4: equal counts share a rank
    QString title;        // Book.syomei2 of the lowest-numbered copy lent in the year that is still there
    QString isbnKey;      // empty for a copy without an ISBN key
    qint64 bookId = 0;    // that copy's number
    bool registered = true;  // false when no copy lent is still in Book (no title then)
    qint64 copies = 0;    // copies lent in the year
    qint64 loans = 0;
};

struct YearFigures {
    SchoolYear year;
    // Classes by their code, then "（所属なし）", then the loans of users
    // no longer registered (only when there are such loans).
    QVector<ClassLine> classes;
    // 0 to 9, then "分類なし": always eleven rows.
    QVector<NdcLine> ndc;
    // At most TopCount titles: most loans first; equal counts by title,
    // then ISBN key, then book number, so the order never depends on the
    // order in which the ledger was written.
    QVector<TopTitle> top;
    // The stocktakings (蔵書点検) begun in the year and closed, the earliest
    // first, with the figures recorded at closing: withStocktakings.
    QVector<StocktakingRecord> stocktakings;

    static constexpr int TopCount = 20;

    MonthCounts monthTotals() const;  // every loan of the year, by month
    qint64 total() const { return sum(monthTotals()); }
    qint64 users() const;       // every registered user
    qint64 borrowers() const;   // every registered user who borrowed
    qint64 topLoans() const;    // the loans of the titles listed
};

// The figures with the year's closed stocktakings taken from all of them
// (StocktakingRecords::all), in the order they were begun.
void withStocktakings(YearFigures& f, const QList<StocktakingRecord>& all);

// The class lines that 利用状況 lists: the registered users' classes.
QVector<ClassLine> usageLines(const YearFigures& f);

// Loans per user with one decimal ("2.5"); empty without users.
QString perUser(qint64 loans, qint64 users);
// A share in percent with one decimal ("33.3"); empty when whole is 0.
QString percent(qint64 part, qint64 whole);

// The school grade a class name begins with: its first character as a
// digit 1 to 9 (half or full width); 0 when it begins otherwise.
int gradeOf(const QString& className);

// The order of the classes wherever the desk lists them (the class box, the
// overdue list, the statistics tables and their prints): the classes whose
// name begins with a school grade, then every other group (教職員), each
// in code order.
bool classBefore(qint64 codeA, const QString& nameA, qint64 codeB, const QString& nameB);

// The loans per month for the chart, stacked by school grade: one series
// per grade ("1年", "2年" ..) and "その他" for the rest, when any class
// name begins with a grade digit; otherwise one series "貸出数".
struct MonthSeries {
    QString label;
    int grade = 0;  // 1..9, or 0 for "その他" / "貸出数"
    MonthCounts loans{};
};
QVector<MonthSeries> monthsByGrade(const YearFigures& f);

// The year's figures from the library, through its engine.
class Statistics {
public:
    virtual ~Statistics() = default;
    // Every figure of the school year, read in one snapshot of the library.
    // Throws core::LibraryError.
    virtual YearFigures schoolYear(const SchoolYear& year) = 0;
};

}  // namespace core
