// The print "蔵書点検 不明図書一覧": the missing books of a stocktaking,
// by storage location (each on pages of its own, its count below it), in
// call-number order within each, with the last lending's day and class.
#pragma once

#include <QDate>
#include <QString>

#include "core/Rows.h"
#include "printing/Report.h"

namespace stocktaking {

struct MissingPrint {
    QDate started;         // the stocktaking's day
    QDate printed;         // today
    QString scope;         // the scope as the window names it
    QString organisation;  // Head.meisyou
};

// The name of a location's group; books without one get their own.
inline const QString NoLocationName = QStringLiteral("（保管場所なし）");

// rows: the missing list (core::StocktakingRecords::missing), in call-number order.
report::Report missingList(const core::Rows& rows, const MissingPrint& print);

}  // namespace stocktaking
