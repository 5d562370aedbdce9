// How the reservation boxes read what a barcode reader or the keyboard
// typed: only the ASCII digits count, and long codes are cut to the part
// that carries the number.
#pragma once

#include <QString>

namespace reservations {

// The ASCII digits '0'-'9' of a text, in order; everything else dropped.
QString asciiDigits(const QString& text);

// The book-number entry rule: 13 digits keep their last 9; then 12 digits
// become "1" followed by digits 6 to 11; then 10 or more keep their last 7.
// The integer value of the result, 0 when nothing is left.
qint64 bookNumberOf(const QString& text);

// A user number as typed or scanned: its digits, a 13-digit card code cut
// to its last 6 (the fixed number).
QString userNumberOf(const QString& text);

}  // namespace reservations
