/*
 * Converts values for binding to PostgreSQL columns and renders values as texts for comparison and
 * for reports. toServer chooses the conversion by the column's type and either returns a value to
 * bind or throws BadValue with the reason. canonical follows the same column types to give one
 * text per value, while shown looks only at the type of the value itself.
 */
#include "engines/postgres/PgValues.h"

#include "store/Sql.h"

namespace engines::postgres {

using store::Row;

namespace {

bool emptyText(const QVariant& v) {
    return (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) && Row::asText(v).trimmed().isEmpty();
}

}  // namespace

QVariant toServer(const PgColumn& c, const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QVariant();
    // Blank is judged after trimming, so two spaces in a number or date column become NULL, while
    // a text column keeps them as they are.
    if (c.type != PgColumn::Text && emptyText(v)) return QVariant();
    try {
        switch (c.type) {
        case PgColumn::Text: {
            // The server's texts cannot hold a NUL; cut there, the value
            // would change without a word.
            const QString text = Row::asText(v);
            if (text.contains(QChar(0))) throw BadValue(QStringLiteral("NUL文字（\\0）を含んでいます"));
            return text;
        }
        case PgColumn::Flag: return qint64(Row::asBoolean(v) ? 1 : 0);
        case PgColumn::Integer:
        case PgColumn::SmallInt: {
            const double d = Row::asReal(v);
            const qint64 n = Row::asInteger(v);
            // A value such as 2.5 has no equal qint64, so the two readings differ and it is
            // refused instead of being rounded.
            if (double(n) != d) throw BadValue(QStringLiteral("整数ではありません"));
            if (c.type == PgColumn::SmallInt && (n < -32768 || n > 32767)) throw BadValue(QStringLiteral("範囲外です"));
            return n;
        }
        case PgColumn::Real: return Row::asReal(v);
        case PgColumn::Day: {
            const QDate d = Row::asDate(v);
            if (!d.isValid()) throw BadValue(QStringLiteral("日付ではありません"));
            return d;
        }
        case PgColumn::Stamp: {
            const QDateTime dt = Row::asDateTime(v);
            if (!dt.isValid()) throw BadValue(QStringLiteral("日時ではありません"));
            return dt;
        }
        }
    } catch (const store::DbError&) {
        // Conversion errors from store::Row end here; a BadValue thrown above is not a DbError and
        // passes through with its own reason.
        throw BadValue(QStringLiteral("数ではありません"));
    }
    return v;
}

QString canonical(const PgColumn& c, const QVariant& v) {
    // The leading control character keeps NULL apart from a stored text that reads NULL.
    if (v.isNull() || !v.isValid()) return QStringLiteral("\x01NULL");
    switch (c.type) {
    case PgColumn::Text: return Row::asText(v);
    case PgColumn::Flag:
    case PgColumn::Integer:
    case PgColumn::SmallInt: return QString::number(Row::asInteger(v));
    case PgColumn::Real: return QString::number(Row::asReal(v), 'g', 15);
    case PgColumn::Day: return store::isoDate(Row::asDate(v));
    case PgColumn::Stamp: return store::isoDateTime(Row::asDateTime(v));
    }
    return Row::asText(v);
}

QString shown(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QDate) return QStringLiteral("「%1」").arg(store::isoDate(v.toDate()));
    if (v.typeId() == QMetaType::QDateTime) return QStringLiteral("「%1」").arg(store::isoDateTime(v.toDateTime()));
    return QStringLiteral("「%1」").arg(Row::asText(v).replace(QChar(0), QStringLiteral("\\0")));
}

}  // namespace engines::postgres
