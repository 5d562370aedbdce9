// The working values of the circulation window, shared by its tabs while
// the window is open. Nothing here outlives the window's closing except
// what the window itself stores (fixed due date flag and date).
#pragma once

#include <QDate>
#include <QString>

#include "core/LendingRules.h"

struct WorkValues {
    int loanPeriod = 0;      // days, Head.PM1
    int loanLimit = 0;       // books per user, Head.kashisuu
    int embargoDays = 0;     // new-book embargo, Reg row 2 N1
    int fixedDueFlag = 0;    // Reg row 2 N2; non-zero: the due date is fixed
    QDate fixedDueDate;      // Reg row 2 D2, today when empty
    int loanCount = 0;       // books the current user holds plus those picked
    qint64 currentBookId = 0;
    QString currentIsbnKey;
    // The library's calendar and loan rules by group, read once at opening.
    core::DeskRules rules;
};
