// The values the desk reads from its databases, whatever engine holds
// them: rows read by the desk's NULL rules, named parameter values, and the
// data-access failure. No connection, no SQLite type.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <stdexcept>
#include <string>

namespace store {

// A database failure carrying SQLite's own message.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int code = 0, const QString& statement = QString(), int extended = 0);
    QString message() const { return message_; }  // SQLite's own text, or the desk's text put in its place
    QString sqliteMessage() const { return sqliteMessage_; }  // SQLite's own text, always
    int code() const { return code_; }
    int extendedCode() const { return extended_ ? extended_ : code_; }  // SQLite's extended result code
    // The desk's own text for a failure it recognises (a share gone, a full
    // disk, a damaged file), put in place of SQLite's by the connection's
    // failure hook; sqliteMessage() keeps SQLite's.
    void setMessage(const QString& text) {
        message_ = text;
        what_ = text.toStdString();
    }
    // message() in UTF-8, so that a layer that knows no store type (ui::guard
    // catching std::exception) shows the same text.
    const char* what() const noexcept override { return what_.c_str(); }
    // Set once the connection's failure hook has seen this error.
    bool reported = false;
    QString statement() const { return statement_; }  // the failing statement, when known
    // Another connection held the lock for longer than the busy timeout.
    bool isBusy() const;

private:
    QString message_;
    std::string what_;
    QString sqliteMessage_;
    int code_;
    QString statement_;
    int extended_;
};

// Named parameter values, keyed without the leading ':'. Names match
// case-insensitively, so ":name_ID" and ":Name_ID" take the same value.
// A QString binds as text, an int/qint64 as integer, a double as real,
// a bool as 1/0, a QDate as YYYY-MM-DD, a QDateTime as YYYY-MM-DD HH:MM:SS,
// a null QVariant, an invalid date and an invalid date-time as NULL.
using Params = QMap<QString, QVariant>;

// One result row. Fields are found by name (case-insensitive, first match)
// or by position. NULL reads as "" (text), 0 (integer, real), false (boolean)
// and an invalid date.
class Row {
public:
    Row() = default;
    Row(QSharedPointer<const QStringList> names, QVector<QVariant> values);

    int indexOf(const QString& field) const;  // -1 when absent
    bool has(const QString& field) const { return indexOf(field) >= 0; }
    int size() const { return values_.size(); }
    QStringList names() const;
    // "NAME=value NAME=value ..." for a report line (the invariant checks).
    QString describe() const;

    QVariant value(const QString& field) const;  // throws DbError when absent
    QVariant value(int index) const;
    bool isNull(const QString& field) const;

    QString text(const QString& field) const;
    QString text(int index) const;
    qint64 integer(const QString& field) const;
    qint64 integer(int index) const;
    double real(const QString& field) const;
    bool boolean(const QString& field) const;
    QDate date(const QString& field) const;
    QDateTime dateTime(const QString& field) const;

    // Conversions shared with grids and reports.
    static QString asText(const QVariant& v);
    static qint64 asInteger(const QVariant& v);
    static double asReal(const QVariant& v);
    static bool asBoolean(const QVariant& v);
    static QDate asDate(const QVariant& v);
    static QDateTime asDateTime(const QVariant& v);

    // The column names this row shares with the rest of its list, and its
    // values taken out (the row is empty afterwards): for handing a list
    // on to another row type without copying a value.
    const QSharedPointer<const QStringList>& sharedNames() const { return names_; }
    QVector<QVariant> takeValues() { return std::move(values_); }

private:
    QSharedPointer<const QStringList> names_;
    QVector<QVariant> values_;
};

// The rows of one SELECT, in order.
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

    // The columns and the rows taken out (the list is empty afterwards).
    QStringList takeColumns() { return std::move(columns_); }
    QVector<Row> takeRows() { return std::move(rows_); }

private:
    QStringList columns_;
    QVector<Row> rows_;
};

}  // namespace store
