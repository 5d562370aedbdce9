// A value of the SQLite file as the server's column takes it, by the
// desk's rules: an empty text in a number or date column is NULL, a flag
// is 1 or 0, a day is YYYY-MM-DD and a time YYYY-MM-DD HH:MM:SS. A value
// that is none of these is named, and nothing is moved.
#pragma once

#include <QString>
#include <QVariant>
#include <stdexcept>

#include "engines/postgres/PgSchema.h"

namespace engines::postgres {

struct BadValue : std::runtime_error {
    explicit BadValue(const QString& why) : std::runtime_error(why.toStdString()), text(why) {}
    QString text;
};

// The value to bind for the column; throws BadValue.
QVariant toServer(const PgColumn& column, const QVariant& fileValue);
// One text per value, equal exactly when the server holds the same value:
// what refresh-catalogue compares.
QString canonical(const PgColumn& column, const QVariant& serverValue);
// A value shown in a report line: 「text」 or NULL.
QString shown(const QVariant& v);

}  // namespace engines::postgres
