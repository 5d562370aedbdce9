/*
 * Turns the counted lines of a school year into totals, shares, chart series and the order of
 * classes. The sums run over the lines on each call and nothing is cached, so they follow whatever
 * the lines hold at that moment. gradeOf decides both how classBefore orders classes and how
 * monthsByGrade stacks them, so table and chart agree on what a grade is. withStocktakings alone
 * changes the figures it is given.
 */
#include "core/Statistics.h"

#include <algorithm>

#include <QMap>

namespace core {

qint64 sum(const MonthCounts& m) {
    qint64 s = 0;
    for (qint64 v : m) s += v;
    return s;
}

QString NdcLine::label() const {
    if (mainClass < 0) return QStringLiteral("分類なし");
    if (name.trimmed().isEmpty()) return QString::number(mainClass);
    return QString::number(mainClass) + QLatin1Char(' ') + name.trimmed();
}

MonthCounts YearFigures::monthTotals() const {
    MonthCounts m{};
    for (const ClassLine& c : classes)
        for (int i = 0; i < 12; ++i) m[i] += c.loans[i];
    return m;
}

qint64 YearFigures::users() const {
    qint64 n = 0;
    for (const ClassLine& c : classes) n += c.users;
    return n;
}

qint64 YearFigures::borrowers() const {
    qint64 n = 0;
    for (const ClassLine& c : classes)
        if (c.kind != ClassLine::Unregistered) n += c.borrowers;
    return n;
}

qint64 YearFigures::topLoans() const {
    qint64 n = 0;
    for (const TopTitle& t : top) n += t.loans;
    return n;
}

QVector<ClassLine> usageLines(const YearFigures& f) {
    QVector<ClassLine> out;
    for (const ClassLine& c : f.classes)
        if (c.kind != ClassLine::Unregistered) out << c;
    return out;
}

QString perUser(qint64 loans, qint64 users) {
    if (users <= 0) return QString();
    return QString::number(double(loans) / double(users), 'f', 1);
}

QString percent(qint64 part, qint64 whole) {
    if (whole <= 0) return QString();
    return QString::number(100.0 * double(part) / double(whole), 'f', 1);
}

// Only the first character counts, so "10組" gives 1 and a name starting with "0" gives 0.
int gradeOf(const QString& className) {
    const QString n = className.trimmed();
    if (n.isEmpty()) return 0;
    const QChar c = n.at(0);
    if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c.unicode() >= 0xFF11 && c.unicode() <= 0xFF19) return c.unicode() - 0xFF10;  // full-width １..９
    return 0;
}

// A strict order fit for sorting: "3年B組" with code 40 comes before "教職員" with code 2, and of two
// graded classes with equal codes neither is before the other.
bool classBefore(qint64 codeA, const QString& nameA, qint64 codeB, const QString& nameB) {
    const bool gradedA = gradeOf(nameA) > 0;
    const bool gradedB = gradeOf(nameB) > 0;
    if (gradedA != gradedB) return gradedA;
    return codeA < codeB;
}

QVector<MonthSeries> monthsByGrade(const YearFigures& f) {
    bool graded = false;
    for (const ClassLine& c : f.classes)
        if (c.kind == ClassLine::Class && gradeOf(c.name) > 0) graded = true;
    if (!graded) {
        MonthSeries all;
        all.label = QStringLiteral("貸出数");
        all.loans = f.monthTotals();
        return {all};
    }
    QMap<int, MonthSeries> byGrade;  // 0 (その他) sorts first; moved last below
    for (const ClassLine& c : f.classes) {
        // Users without a class and unregistered ones go to 0 even if the line's name starts with
        // a digit.
        const int g = c.kind == ClassLine::Class ? gradeOf(c.name) : 0;
        MonthSeries& s = byGrade[g];
        s.grade = g;
        s.label = g > 0 ? QStringLiteral("%1年").arg(g) : QStringLiteral("その他");
        for (int i = 0; i < 12; ++i) s.loans[i] += c.loans[i];
    }
    QVector<MonthSeries> out;
    for (auto it = byGrade.cbegin(); it != byGrade.cend(); ++it)
        if (it.key() > 0) out << it.value();
    // The rest gets a series only when it has loans; a grade without loans keeps its own.
    if (byGrade.contains(0) && sum(byGrade.value(0).loans) > 0) out << byGrade.value(0);
    return out;
}

void withStocktakings(YearFigures& f, const QList<StocktakingRecord>& all) {
    // Cleared first, so a second call does not list a record twice.
    f.stocktakings.clear();
    for (const StocktakingRecord& r : all)
        if (!r.open && r.started >= f.year.first() && r.started <= f.year.last()) f.stocktakings << r;
    // The id settles stocktakings begun on the same day, as std::sort does not keep the order of
    // equals.
    std::sort(f.stocktakings.begin(), f.stocktakings.end(),
              [](const StocktakingRecord& a, const StocktakingRecord& b) {
                  return a.started != b.started ? a.started < b.started : a.id < b.id;
              });
}

}  // namespace core
