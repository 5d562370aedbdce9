/*
 * Builds the holidays of one year as a map from date to name. nationalHolidays first enters the
 * fixed, Monday, equinox and one-time days, then freezes them in a copy, and from that copy
 * derives the substitute days and the days between two holidays. The order matters: the derived
 * days look only at the frozen set for their neighbours, and the last step also looks at the
 * substitutes already entered.
 */
#include "core/Holidays.h"

#include <cmath>

namespace core {

namespace {

// The n-th Monday of a month (Happy Monday rule).
QDate nthMonday(int year, int month, int n) {
    QDate d(year, month, 1);
    while (d.dayOfWeek() != Qt::Monday) d = d.addDays(1);
    // January 2024 begins on a Monday, so n = 2 gives 1 + 7, the 8th.
    return d.addDays(7 * (n - 1));
}

// The usual formula: the mean tropical year from a base day, with the leap
// years taken out.
int equinoxDay(int year, double base1900, double base1980, double base2100) {
    // For the spring of 2024 the drift is 0.242194 * 44 = 10.66; 20.8431 + 10.66 less 11 leap days
    // is 20.50, so the day is the 20th.
    const double drift = 0.242194 * (year - 1980);
    // The division is in floating point and floored because year - 1983 is negative for most of
    // this range: 1900 gives -20.75 and so -21, where integer division would give -20.
    if (year >= 1900 && year <= 1979)
        return int(std::floor(base1900 + drift - std::floor((year - 1983) / 4.0)));
    if (year >= 1980 && year <= 2099) return int(std::floor(base1980 + drift - std::floor((year - 1980) / 4.0)));
    if (year >= 2100 && year <= 2150) return int(std::floor(base2100 + drift - std::floor((year - 1980) / 4.0)));
    // No day of a month is 0, so the callers turn it into an invalid date, which addDate then
    // leaves out.
    return 0;
}

}  // namespace

QDate vernalEquinoxDay(int year) {
    const int day = equinoxDay(year, 20.8357, 20.8431, 21.8510);
    return day > 0 ? QDate(year, 3, day) : QDate();
}

QDate autumnalEquinoxDay(int year) {
    const int day = equinoxDay(year, 23.2588, 23.2488, 24.2488);
    return day > 0 ? QDate(year, 9, day) : QDate();
}

QMap<QDate, QString> nationalHolidays(int year) {
    QMap<QDate, QString> h;
    if (year < 1949) return h;
    auto add = [&](int month, int day, const char* name) { h.insert(QDate(year, month, day), QString::fromUtf8(name)); };
    auto addDate = [&](const QDate& d, const char* name) {
        if (d.isValid()) h.insert(d, QString::fromUtf8(name));
    };

    add(1, 1, "元日");
    if (year < 2000)
        add(1, 15, "成人の日");
    else
        addDate(nthMonday(year, 1, 2), "成人の日");
    if (year >= 1967) add(2, 11, "建国記念の日");
    if (year >= 2020) add(2, 23, "天皇誕生日");
    addDate(vernalEquinoxDay(year), "春分の日");
    if (year < 1989)
        add(4, 29, "天皇誕生日");
    else if (year < 2007)
        add(4, 29, "みどりの日");
    else
        add(4, 29, "昭和の日");
    add(5, 3, "憲法記念日");
    if (year >= 2007) add(5, 4, "みどりの日");
    add(5, 5, "こどもの日");
    // The single years must be tested before the open ranges below them, or 2020 and 2021 would
    // fall into the Monday rule. The mountain and sports days are ordered the same way.
    if (year == 2020)
        add(7, 23, "海の日");
    else if (year == 2021)
        add(7, 22, "海の日");
    else if (year >= 2003)
        addDate(nthMonday(year, 7, 3), "海の日");
    else if (year >= 1996)
        add(7, 20, "海の日");
    if (year == 2020)
        add(8, 10, "山の日");
    else if (year == 2021)
        add(8, 8, "山の日");
    else if (year >= 2016)
        add(8, 11, "山の日");
    if (year >= 2003)
        addDate(nthMonday(year, 9, 3), "敬老の日");
    else if (year >= 1966)
        add(9, 15, "敬老の日");
    addDate(autumnalEquinoxDay(year), "秋分の日");
    if (year == 2020)
        add(7, 24, "スポーツの日");
    else if (year == 2021)
        add(7, 23, "スポーツの日");
    else if (year >= 2020)
        addDate(nthMonday(year, 10, 2), "スポーツの日");
    else if (year >= 2000)
        addDate(nthMonday(year, 10, 2), "体育の日");
    else if (year >= 1966)
        add(10, 10, "体育の日");
    add(11, 3, "文化の日");
    add(11, 23, "勤労感謝の日");
    if (year >= 1989 && year <= 2018) add(12, 23, "天皇誕生日");

    // The days the law set once.
    if (year == 1959) add(4, 10, "皇太子明仁親王の結婚の儀");
    if (year == 1989) add(2, 24, "昭和天皇の大喪の礼");
    if (year == 1990) add(11, 12, "即位礼正殿の儀");
    if (year == 1993) add(6, 9, "皇太子徳仁親王の結婚の儀");
    // Entered before the copy is taken, so these days count as neighbours: with 29 April and 3 May
    // around it, 1 May 2019 makes 30 April and 2 May holidays as well.
    if (year == 2019) {
        add(5, 1, "天皇の即位の日");
        add(10, 22, "即位礼正殿の儀");
    }

    const QMap<QDate, QString> holidays = h;  // the 国民の祝日 proper

    // 振替休日 (from 12 April 1973): a holiday on a Sunday gives the next
    // day that is no holiday (until 2006: the Monday, when it is none).
    const QDate substituteFrom(1973, 4, 12);
    for (auto it = holidays.cbegin(); it != holidays.cend(); ++it) {
        const QDate d = it.key();
        if (d.dayOfWeek() != Qt::Sunday || d < substituteFrom) continue;
        // In 2020, 3 May is a Sunday and the 4th and 5th are holidays, so the search moves on to 6
        // May. Before 2007 a Monday that is itself a holiday ends the matter without a substitute.
        QDate next = d.addDays(1);
        if (year >= 2007) {
            while (holidays.contains(next)) next = next.addDays(1);
        } else if (holidays.contains(next)) {
            continue;
        }
        if (next.year() == year) h.insert(next, QStringLiteral("振替休日"));
    }

    // 国民の休日 (from 27 December 1985): a day between two holidays that is
    // none itself (until 2006: nor a Sunday nor a substitute holiday).
    if (year >= 1986) {
        for (auto it = holidays.cbegin(); it != holidays.cend(); ++it) {
            // In 2015, 21 September is a Monday holiday and the 23rd the equinox, so the 22nd is
            // added.
            const QDate between = it.key().addDays(1);
            if (!holidays.contains(between.addDays(1)) || holidays.contains(between)) continue;
            // 3 May 1998 is a Sunday, so 4 May is already its substitute and keeps that name.
            if (year < 2007 && (between.dayOfWeek() == Qt::Sunday || h.contains(between))) continue;
            if (!h.contains(between)) h.insert(between, QStringLiteral("国民の休日"));
        }
    }
    return h;
}

}  // namespace core
