/*
 * Typed or scanned text becomes a number in a fixed order: other characters are dropped, the count
 * of digits left picks the cut, and the rest is parsed. Separators therefore never count towards a
 * code's length.
 */
#include "core/EntryRules.h"

namespace entry {

QString asciiDigits(const QString& text) {
    QString d;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
    return d;
}

namespace {

// 12 digits become "1" followed by digits 6 to 11; 10 or more keep their
// last 7; fewer stay as they are.
QString longCodeDigits(const QString& d) {
    if (d.size() == 12) return QLatin1Char('1') + d.mid(5, 6);
    if (d.size() >= 10) return d.right(7);
    return d;
}

qint64 numberOf(const QString& digits) {
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok ? n : 0;
}

}  // namespace

QString bookNumberDigits(QString d) {
    // The 9 digits left are too few for a second cut: 9784001234567 gives 001234567, read as
    // 1234567.
    if (d.size() == 13) d = d.right(9);
    return longCodeDigits(d);
}

qint64 bookNumberOf(const QString& text) { return numberOf(bookNumberDigits(asciiDigits(text))); }

qint64 listedBookNumberOf(const QString& text) { return numberOf(longCodeDigits(asciiDigits(text))); }

QString userNumberOf(const QString& text) {
    QString d = asciiDigits(text);
    if (d.size() == 13) d = d.right(6);
    return d;
}

double daysSince(const QDateTime& registered, const QDate& today) {
    // Registered at noon seven days ago: 7 - 0.5 = 6.5.
    return double(registered.date().daysTo(today)) - registered.time().msecsSinceStartOfDay() / 86400000.0;
}

}  // namespace entry
