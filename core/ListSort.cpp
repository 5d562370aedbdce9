/*
 * Keeps the sort as one string, a field and a direction, which clicks rewrite and apply splits
 * again. The sort key of each row is worked out once before sorting, so comparisons don't
 * recalculate the user number.
 */
#include "core/ListSort.h"

#include <algorithm>

#include "core/Borrowers.h"

namespace core {

const QString ListSort::UserNumberField = QStringLiteral("利用者番号");

void ListSort::titleClicked(const QString& field) {
    // Repeated clicks on syomei2 give "syomei2 ASC", "syomei2 DESC", then "yoyakuDTime ASC". A new
    // field replaces the whole setting, direction included, and so starts ascending.
    if (!setting_.contains(field)) setting_ = field;
    if (setting_.contains(QLatin1String("DESC")))
        setting_ = QStringLiteral("yoyakuDTime ASC");
    else if (setting_.contains(QLatin1String("ASC")))
        setting_ = field + QStringLiteral(" DESC");
    else
        setting_ = field + QStringLiteral(" ASC");
}

namespace {

QVariant sortValue(const core::Row& row, const QString& field, int userScheme) {
    if (field == ListSort::UserNumberField)
        return userNumber(userScheme, row.text(QStringLiteral("seito_No")), row.text(QStringLiteral("NAME_ID")));
    const int i = row.indexOf(field);
    // A field the rows lack gives a null key for each row; all then compare equal and the order
    // stays.
    return i < 0 ? QVariant() : row.value(i);
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double: return true;
    default: return false;
    }
}

// Empty values first, then numbers by value, then texts by their
// characters (ISO dates and times therefore sort by time).
int compare(const QVariant& a, const QVariant& b) {
    // Null against a value is 0 - 1 = -1; two nulls give 0.
    if (a.isNull() || b.isNull()) return int(!a.isNull()) - int(!b.isNull());
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isNumber(a) != isNumber(b)) return isNumber(a) ? -1 : 1;
    return a.toString().compare(b.toString());
}

}  // namespace

core::Rows ListSort::apply(const core::Rows& rows, int userScheme) const {
    const QStringList parts = setting_.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return rows;
    const QString field = parts.first();
    const bool descending = parts.size() > 1 && parts.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;

    QVector<QPair<QVariant, core::Row>> keyed;
    keyed.reserve(rows.size());
    for (const core::Row& r : rows) keyed.append({sortValue(r, field, userScheme), r});
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& x, const auto& y) {
        const int c = compare(x.first, y.first);
        // Descending flips the strict test instead of reversing the sorted rows, so ties keep the
        // query's order. Equal keys must give false both ways, as stable_sort requires.
        return descending ? c > 0 : c < 0;
    });
    QVector<core::Row> sorted;
    sorted.reserve(keyed.size());
    for (const auto& k : keyed) sorted.append(k.second);
    return core::Rows(rows.columns(), sorted);
}

}  // namespace core
