// カード・ラベル印刷: user cards and book labels on A4 label sheets, through
// the report layer (preview, printer, PDF). A card carries the user's
// name, class and the fixed number as a Code 39 symbol, which the lending
// tab reads as the user (6 digits: NAME_ID); a label the book number as the
// desk scans it (7 digits), the call number and a short title.
#pragma once

#include <QString>
#include <QVector>

#include "core/Imports.h"
#include "printing/Report.h"

namespace reports {

// A sheet of labels: columns × rows on A4, with the sheet's margins; each
// label fills its share of the rest.
struct LabelSheet {
    QString name;  // "A4 3×8（24面）"
    int columns = 3;
    int rows = 8;
    double topMm = 8.5, bottomMm = 8.5, leftMm = 0, rightMm = 0;

    double labelWidthMm() const { return (210.0 - leftMm - rightMm) / columns; }
    double labelHeightMm() const { return (297.0 - topMm - bottomMm) / rows; }
    int perPage() const { return columns * rows; }
};

// The common sheets: 3 × 8 (70 × 35 mm) and 4 × 11 (52.5 × 25.4 mm).
QVector<LabelSheet> labelSheets();

// The code a card's symbol carries: the fixed number.
inline QString cardCode(const core::CardUser& u) { return u.nameId; }
// The code a label's symbol carries: the book number in seven digits.
QString labelCode(qint64 bookId);

report::Report cardSheet(const QVector<core::CardUser>& users, const LabelSheet& sheet, const QString& school);
report::Report labelSheet(const QVector<core::BookLabel>& books, const LabelSheet& sheet);

}  // namespace reports
