// Reading a school's own lists (データ取り込み): the CSV files that a
// spreadsheet, the previous system, a book supplier or the school's
// administration system writes, in UTF-8 (with or without BOM) or in
// Shift_JIS as Windows writes it (CP932), comma or tab separated, with a
// header row whose names are matched to the desk's fields. Every row is
// checked before anything is written; the rows that pass are what the
// library's import group writes (core/Imports.h) in one write session.
//
// Everything here is pure: text in, rows and problems out, so the rules
// are tested as tables without a library.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

namespace core::import {

// ---- Encoding -------------------------------------------------------------

enum class Encoding { Auto, Utf8, Cp932 };

// UTF-8 when the file starts with the byte order mark or every byte
// sequence is valid UTF-8; CP932 otherwise (a Shift_JIS file is almost
// never valid UTF-8 once it holds a kanji).
Encoding detectEncoding(const QByteArray& bytes);
// The text of the file in that encoding (Auto: detected), without a BOM.
// ok is false when a byte sequence is not valid in the encoding; the
// text then holds U+FFFD in its place.
QString decode(const QByteArray& bytes, Encoding encoding, bool* ok = nullptr);
// The Japanese name the window shows: "UTF-8", "Shift_JIS (CP932)".
QString encodingName(Encoding encoding);

// ---- CSV --------------------------------------------------------------------

// One record of the file: the line it starts on (from 1) and its fields.
// A quoted field may hold the separator, doubled quotes and line breaks.
struct Record {
    int line = 0;
    QStringList fields;
};

// Tab when the first line holds more tabs than commas, comma otherwise.
QChar detectSeparator(const QString& text);
// Every record, empty lines left out. CR LF, LF and CR end a line.
QVector<Record> parseCsv(const QString& text, QChar separator);
// One line of a CSV file (the separator, quotes and line breaks quoted).
QString csvLine(const QStringList& fields, QChar separator = QLatin1Char(','));

// ---- Fields -------------------------------------------------------------

enum class Kind { Books, Users };

enum class FieldType {
    BookNumber,  // 図書番号: a positive whole number of at most 7 digits
    FixedNumber, // 固定番号: 6 digits
    SeitoNumber, // 運用番号: 5 digits
    Text,        // a text of at most `width` characters
    Isbn,        // ISBN-10 or ISBN-13, hyphens allowed; a wrong check digit is flagged and kept
    Ndc,         // a class number: 0 to 999, a decimal part allowed (913.6)
    Day,         // a date: 2024-04-01, 2024/4/1, 20240401, 令和 not read
    Price,       // a number, with 円, ¥ and thousands separators allowed
    Whole,       // a whole number (学年, 番号)
    Code,        // the name of a code (保管場所, 所属), created when new
};

// Where a field's value goes: a column of Book or Name, a column of the
// school's roster table (学年, 組, 番号, ふりがな), or the code table.
enum class Target { Main, Roster, Code };

struct Field {
    QString key;          // the column written (BOOK_ID, syomei2, …) or the code table (HKN, SYOZOKU)
    QString label;        // the desk's name of the field (図書番号, 書名, …)
    QStringList aliases;  // other header names read as this field
    FieldType type = FieldType::Text;
    int width = 0;        // Text and Code: the column's width in characters
    Target target = Target::Main;
};

// The desk's fields of a kind, in the order the window lists them; the
// first is the key (図書番号, 固定番号).
const QVector<Field>& fields(Kind kind);
const Field* field(Kind kind, const QString& key);

// The librarian's choices: a header name (as in the file) → a field's key,
// or "" for a column to leave out. Remembered per desk as text.
using Choices = QMap<QString, QString>;
QString choicesText(const Choices& choices);
Choices choicesFromText(const QString& text);

// The column of each field: the librarian's choice first, then the header
// name matched to a field's label or alias (full-width and half-width
// forms, spaces and case alike). A field matched twice takes its first
// column. Field key → column index.
QMap<QString, int> matchHeader(Kind kind, const QStringList& header, const Choices& choices = {});

// ---- Checks ---------------------------------------------------------------

struct Problem {
    int line = 0;       // the file's line
    QString reason;     // in the desk's words
    bool error = true;  // an error leaves the row out; a warning keeps it
};

// One accepted row: the values of its main table's columns (keyed by
// column), of the roster table, and the name of its code. Only the fields
// the file maps and fills are present, so that an update leaves the rest.
struct Row {
    int line = 0;
    QString key;  // the book number (as digits) or the fixed number
    QMap<QString, QVariant> values;
    QMap<QString, QVariant> roster;
    QString code;  // 保管場所 or 所属; empty when none
    bool exists = false;  // in the library already (updated)
};

enum class Mode {
    Add,      // new rows only: a key the library has is a duplicate
    Update,   // 更新する: a key the library has is updated, the rest added
    NewYear,  // 新年度: users only; updated and added, and the missing leave
};

// What the library holds, as the checks need it.
struct Known {
    std::function<bool(const QString& key)> has;  // the book number (digits) or fixed number is in the library
    // The fixed number of the user who has the operational number now; ""
    // when nobody has it. (Empty function: not checked.)
    std::function<QString(const QString& seitoNo)> seitoHolder;
};

struct Check {
    QVector<Row> accepted;
    QVector<Problem> problems;  // by line; warnings of accepted rows too
    int rowsRead = 0;
    int rowsRefused = 0;
    QStringList missingFields;  // required fields the header lacks (nothing can be read)
    // The key of every row read, accepted or not: a pupil whose row has an
    // error is still in the roster and does not leave.
    QSet<QString> keysRead;
};

// Every data row (the records after the header) checked against the
// fields and what the library holds. progress(done, total) now and then.
Check check(Kind kind, const QVector<Record>& data, const QMap<QString, int>& columns, Mode mode, const Known& known,
            const std::function<void(int, int)>& progress = {});

// The ISBN of a cell: digits (and a final X) without hyphens or spaces;
// an ISBN-10 is given as the ISBN-13 (978) it stands for. valid is false
// when the length is neither 10 nor 13 or the check digit is wrong.
QString normalIsbn(const QString& cell, bool* valid);
// The class number of a cell, or none.
std::optional<double> classNumber(const QString& cell);
// The day of a cell (2024-04-01, 2024/4/1, 2024.4.1, 20240401); invalid otherwise.
QDate dayOf(const QString& cell);

// The rows refused, for correction: the line, the reason and the row as
// the file had it, under the file's header with "行" and "理由" first; as
// UTF-8 with BOM, which every spreadsheet opens.
QByteArray problemsCsv(const QStringList& header, const QVector<Record>& data, const QVector<Problem>& problems);

// The class of a pupil as the desk's 所属 names it, when the file gives
// 学年 and 組 but no 所属: "3年2組".
QString className(const QVariant& grade, const QString& kumi);

}  // namespace core::import
