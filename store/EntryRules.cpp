/*
 * Reduces entered text to ASCII digits, cuts them by length to a book or user number, and measures
 * a registration's age in days.
 */
#include "store/EntryRules.h"

namespace entry {

QString asciiDigits(const QString& text) {
    QString d;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
    return d;
}

// Thirteen digits end as the last nine, which meet neither later test; 123456789012 gives 1678901.
QString bookNumberDigits(QString d) {
    if (d.size() == 13) d = d.right(9);
    if (d.size() == 12)
        d = QLatin1Char('1') + d.mid(5, 6);
    else if (d.size() >= 10)
        d = d.right(7);
    return d;
}

qint64 bookNumberOf(const QString& text) {
    bool ok = false;
    const qint64 n = bookNumberDigits(asciiDigits(text)).toLongLong(&ok);
    return ok ? n : 0;
}

QString userNumberOf(const QString& text) {
    QString d = asciiDigits(text);
    if (d.size() == 13) d = d.right(6);
    return d;
}

double daysSince(const QDateTime& registered, const QDate& today) {
    // Counts up to midnight at the start of today: yesterday 18:00 gives 1 - 0.75 = 0.25.
    return double(registered.date().daysTo(today)) - registered.time().msecsSinceStartOfDay() / 86400000.0;
}

}  // namespace entry
