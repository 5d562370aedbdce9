// The overdue prints: the list for each homeroom teacher (延滞図書一覧,
// each class on pages of its own) and the reminder slips for the pupils
// (督促状, six to an A4 page with cut lines). Each builds its report from
// the rows of the overdue list, in the list's order.
#pragma once

#include <QDate>
#include <QString>
#include <QVector>

#include "core/Overdue.h"
#include "printing/Report.h"

namespace reports {

struct OverduePrint {
    QDate baseDate;        // the list's base date
    QString organisation;  // Head.meisyou
    bool withTitles = true;  // false: "書名を印刷しない"
};

// The pupils' slips on one page, and the books one slip lists by name
// before it sums up the rest ("ほか n 冊").
constexpr int SlipsPerPage = 6;
int booksOnSlip(bool withTitles);

report::Report teacherList(const QVector<core::OverdueRow>& rows, const OverduePrint& print);
report::Report reminderSlips(const QVector<core::OverdueRow>& rows, const OverduePrint& print);

// The rows of each pupil together, in the order of their first row.
QVector<QVector<core::OverdueRow>> byPupil(const QVector<core::OverdueRow>& rows);

}  // namespace reports
