/*
 * Finds a row's field and converts the stored QVariant to text, number, boolean or date. A name
 * goes through indexOf to a position, value fetches what is there, and the static converters do
 * the rest, so a bare variant follows the same rules as a row. They test for NULL before they look
 * at the type. Number text that cannot be read throws, while a date that cannot be read comes back
 * invalid.
 */
#include "core/Rows.h"

#include "core/LibraryError.h"

namespace core {

int Row::indexOf(const QString& field) const {
    // A default-constructed row has no list of names, so every name counts as absent.
    if (!names_) return -1;
    for (int i = 0; i < names_->size(); ++i)
        if (names_->at(i).compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Row::value(const QString& field) const {
    const int i = indexOf(field);
    if (i < 0) throw LibraryError(LibraryError::Other, QStringLiteral("Field '%1' not found").arg(field));
    return values_.at(i);
}

QVariant Row::value(int index) const {
    if (index < 0 || index >= values_.size())
        throw LibraryError(LibraryError::Other, QStringLiteral("Field index %1 out of range").arg(index));
    return values_.at(index);
}

QString Row::asText(const QVariant& v) {
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads "0.3", not
    // "0.30000000000000004".
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

qint64 Row::asInteger(const QVariant& v) {
    if (v.isNull()) return 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: return v.toLongLong();
    case QMetaType::Double: return static_cast<qint64>(v.toDouble());
    default: break;
    }
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) return 0;
    bool ok = false;
    const qint64 n = s.toLongLong(&ok);
    // Whole numbers are tried first because a double is exact only up to 2^53. Text such as "12.7"
    // fails here, is read as a double below and loses its fraction: 12, and "-12.7" gives -12.
    if (ok) return n;
    const double d = s.toDouble(&ok);
    if (ok) return static_cast<qint64>(d);
    throw LibraryError(LibraryError::Other, QStringLiteral("'%1' is not a valid integer value").arg(s));
}

double Row::asReal(const QVariant& v) {
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) return v.toDouble();
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) return 0;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok) throw LibraryError(LibraryError::Other, QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return d;
}

bool Row::asBoolean(const QVariant& v) {
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double) return v.toDouble() != 0;
    const QString s = v.toString().trimmed().toLower();
    if (s.isEmpty() || s == QLatin1String("false") || s == QLatin1String("0")) return false;
    bool ok = false;
    const double d = s.toDouble(&ok);
    // Numeric text counts by its value, so "0.0" is false; other text, such as "yes", is true.
    return ok ? d != 0 : true;
}

QDateTime Row::asDateTime(const QVariant& v) {
    if (v.isNull()) return QDateTime();
    QString s = asText(v).trimmed();
    if (s.isEmpty()) return QDateTime();
    // The desk stores plain dates: read them without the time-zone lookup
    // that a date-time parse costs (it dominated the daily lists).
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        // Ten characters in another form, such as "2025/04/01", fail here and go on to the
        // patterns below.
        if (d.isValid()) return QDateTime(d, QTime(0, 0));
    }
    s.replace(QLatin1Char('T'), QLatin1Char(' '));
    for (const char* fmt : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                            "yyyy-MM-dd", "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd"}) {
        // fromString must match the whole text, so a pattern without seconds cannot accept text
        // that has them.
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(fmt));
        if (dt.isValid()) return dt;
    }
    return QDateTime();
}

QDate Row::asDate(const QVariant& v) { return asDateTime(v).date(); }

bool Rows::hasColumn(const QString& name) const {
    for (const QString& c : columns_)
        if (c.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace core
