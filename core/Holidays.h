// Japan's national holidays (国民の祝日) of any year, by the rules of the
// holiday law as it stood in that year: the fixed days, the Mondays of the
// Happy Monday rule, the equinox days by the usual formula, the substitute
// holiday (振替休日) and the day between two holidays (国民の休日), and the
// days the law set once (the enthronement, the Olympic years' moves).
//
// The equinox days are fixed each February by the Cabinet Office from the
// astronomical almanac; the formula gives the same days for 1900-2150,
// which is what a calendar made years ahead can know.
#pragma once

#include <QDate>
#include <QMap>
#include <QString>

namespace core {

// Every holiday of the year, with its name ("元日", "振替休日", "国民の休日").
// Empty before 1949, the first full year of the law.
QMap<QDate, QString> nationalHolidays(int year);

// 春分の日 and 秋分の日 by the formula (invalid outside 1900-2150).
QDate vernalEquinoxDay(int year);
QDate autumnalEquinoxDay(int year);

}  // namespace core
