// How the desk reads what a barcode reader or the keyboard typed into its
// boxes: only the ASCII digits count, and long codes are cut to the part
// that carries the number. Shared by the lending, returns and reservation
// boxes, so that a book or card is read the same way everywhere.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace entry {

// The ASCII digits '0'-'9' of a text, in order; everything else dropped.
QString asciiDigits(const QString& text);

// The book-number rule on a digit string: 13 digits keep their last 9;
// then 12 digits become "1" followed by digits 6 to 11; then 10 or more
// keep their last 7; fewer stay as they are.
QString bookNumberDigits(QString digits);

// The rule applied to a typed text, as an integer; 0 when nothing is left.
qint64 bookNumberOf(const QString& text);

// The title filter of the reservation list reads a book number by the same
// rule except that 13 digits are not treated apart: they keep their last 7
// like any other long code.
qint64 listedBookNumberOf(const QString& text);

// A user number as typed or scanned: its digits, a 13-digit card code cut
// to its last 6 (the fixed number).
QString userNumberOf(const QString& text);

// Days, with fractions, from a registration date (and time, when one is
// stored) to midnight today: calendar days, so a book registered at
// midnight seven days ago is exactly 7 days old. The new-book embargo
// compares its days with this.
double daysSince(const QDateTime& registered, const QDate& today);

}  // namespace entry
