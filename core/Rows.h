// The rows of a list the desk shows or prints, whatever engine read them:
// fields found by name or position, read by the desk's NULL rules. A list
// shown in a grid or printed stays rows, since its columns are the grid's
// and the report's own. No connection and no engine type: each engine
// turns what its driver returns into these (engines/RowsFromStore.h for
// the engines over store::Connection).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace core {

// Named values to write, keyed by column name without the leading ':'.
// A QString is text, an int/qint64 an integer, a double a real, a bool
// 1/0, a QDate YYYY-MM-DD, a QDateTime YYYY-MM-DD HH:MM:SS, a null QVariant
// and an invalid date or date-time NULL.
using Params = QMap<QString, QVariant>;

// One row. Fields are found by name (case-insensitive, first match) or by
// position. NULL reads as "" (text), 0 (integer, real), false (boolean)
// and an invalid date. A field that is not there, or a text read as a
// number that is none, throws core::LibraryError (Other).
class Row {
public:
    Row() = default;
    // names is shared by every row of one list.
    Row(QSharedPointer<const QStringList> names, QVector<QVariant> values)
        : names_(std::move(names)), values_(std::move(values)) {}

    int indexOf(const QString& field) const;  // -1 when absent
    bool has(const QString& field) const { return indexOf(field) >= 0; }
    int size() const { return values_.size(); }
    QStringList names() const { return names_ ? *names_ : QStringList(); }

    QVariant value(const QString& field) const;
    QVariant value(int index) const;
    bool isNull(const QString& field) const { return value(field).isNull(); }

    QString text(const QString& field) const { return asText(value(field)); }
    QString text(int index) const { return asText(value(index)); }
    qint64 integer(const QString& field) const { return asInteger(value(field)); }
    qint64 integer(int index) const { return asInteger(value(index)); }
    double real(const QString& field) const { return asReal(value(field)); }
    bool boolean(const QString& field) const { return asBoolean(value(field)); }
    QDate date(const QString& field) const { return asDate(value(field)); }
    QDateTime dateTime(const QString& field) const { return asDateTime(value(field)); }

    // The NULL rules on one value, shared with grids and reports.
    static QString asText(const QVariant& v);
    static qint64 asInteger(const QVariant& v);
    static double asReal(const QVariant& v);
    static bool asBoolean(const QVariant& v);
    static QDate asDate(const QVariant& v);
    static QDateTime asDateTime(const QVariant& v);

private:
    QSharedPointer<const QStringList> names_;
    QVector<QVariant> values_;
};

// The rows of one list, in order, with its column names.
class Rows {
public:
    Rows() = default;
    Rows(QStringList columns, QVector<Row> rows) : columns_(std::move(columns)), rows_(std::move(rows)) {}

    const QStringList& columns() const { return columns_; }
    bool hasColumn(const QString& name) const;
    int size() const { return rows_.size(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    const Row& at(int i) const { return rows_.at(i); }
    const Row& first() const { return rows_.first(); }
    const Row& last() const { return rows_.last(); }
    QVector<Row>::const_iterator begin() const { return rows_.begin(); }
    QVector<Row>::const_iterator end() const { return rows_.end(); }

private:
    QStringList columns_;
    QVector<Row> rows_;
};

}  // namespace core
