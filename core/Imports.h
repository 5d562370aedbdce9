// The library's side of データ取り込み, 新年度の名簿 and カード・ラベル印刷:
// the keys it holds (for the checks of core/Import.h), the accepted rows
// written whole, the pupils who left (卒業・転出) and the books they still
// hold, and the rows of the cards and labels. Written once for both
// engines (engines/shared/ImportsSql.*).
#pragma once

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

#include "core/Import.h"

namespace core {

class Library;

// The message of the lending tab for a pupil who has left.
inline const QString LeftUserText = QStringLiteral("この利用者は卒業・転出しています。");

struct ImportWrite {
    int added = 0;
    int updated = 0;
    int left = 0;      // 新年度: marked as left
    int returned = 0;  // 新年度: in the roster again after leaving
    QStringList newCodes;  // 保管場所 or 所属 created
};

struct HeldBook {
    qint64 bookId = 0;
    QString title;
    QDate due;
};

// A pupil who left, still holding books.
struct Leaver {
    QString nameId;
    QString seitoNo;
    QString name;
    QString className;
    QVector<HeldBook> books;
};

// A user card: the name, the class and the fixed number, which the card's
// barcode carries and the lending tab reads as the user.
struct CardUser {
    QString nameId;
    QString seitoNo;
    QString name;
    QString className;
};

// A book label: the book number's barcode, the call number, a short title.
struct BookLabel {
    qint64 bookId = 0;
    QString callNumber;
    QString title;
};

// Whose cards: a range of fixed numbers, a class (SYOZOKU code), or the
// numbers given (the rows just imported). Pupils who left get none.
struct CardChoice {
    QString from, to;
    std::optional<qint64> classCode;
    QStringList nameIds;
};
// Which labels: a range of book numbers or the numbers given.
struct LabelChoice {
    qint64 from = 0, to = 0;
    QVector<qint64> bookIds;
};

class Imports {
public:
    virtual ~Imports() = default;

    // The book numbers (as digits) and the fixed numbers the library holds.
    virtual QSet<QString> bookNumbers() = 0;
    virtual QSet<QString> fixedNumbers() = 0;
    // The fixed numbers of the users who have not left.
    virtual QSet<QString> presentUsers() = 0;
    // Operational number → fixed number, of every user who has one.
    virtual QHash<QString, QString> seitoNumbers() = 0;

    // The accepted rows, added or updated by their key; the circulation
    // columns (kashidashiF, yoyakuF, mihenkyakuSU) are never written. New
    // codes are made in HKN or SYOZOKU. With newYear, every user whose
    // fixed number is not in `inRoster` is marked as left on `day` (a
    // pupil in the roster again is back). Inside the write session open,
    // or in a transaction of its own: whole or not at all.
    virtual ImportWrite write(import::Kind kind, const QVector<import::Row>& rows, bool newYear, const QSet<QString>& inRoster,
                              const QDate& day, const std::function<void(int, int)>& progress = {}) = 0;

    // The pupils who left and still hold books, by class and operational
    // number, each with the books (oldest due first).
    virtual QVector<Leaver> leaversHolding() = 0;
    // True when the user left (卒業・転出).
    virtual bool hasLeft(const QString& nameId) = 0;
    // The same for the user Borrowers::bySeitoNumber finds.
    virtual bool hasLeftBySeitoNumber(qint64 number) = 0;

    virtual QVector<CardUser> cards(const CardChoice& choice) = 0;
    virtual QVector<BookLabel> labels(const LabelChoice& choice) = 0;
};

// The outcome of an import for the window and the command line.
struct ImportResult {
    bool written = false;
    QString failure;  // why nothing was written
    ImportWrite counts;
    QVector<Leaver> holding;  // 新年度: leavers still holding books
    QStringList keys;         // the keys written, in the file's order (for the cards and labels)
};

// Writes the accepted rows of a check in one write session of the library
// (nothing when it fails); with Mode::NewYear marks the leavers, lists
// those holding books, and then runs the reservation list's new-year
// adjustment (予約簿調整), as the reservation status tab does.
ImportResult importChecked(Library& library, import::Kind kind, const import::Check& checked, import::Mode mode,
                           const QDate& today, const std::function<void()>& adjustReservations,
                           const std::function<void(int, int)>& progress = {});
// The same over the import group alone, with `whole` running its body as
// one write (the command line: one transaction of the library).
ImportResult importChecked(Imports& imports, const std::function<void(const std::function<void()>&)>& whole,
                           import::Kind kind, const import::Check& checked, import::Mode mode, const QDate& today,
                           const std::function<void()>& adjustReservations,
                           const std::function<void(int, int)>& progress = {});

// The text of an import's report (the command line prints it, the window
// shows it): counts, the problems by line, the leavers with their books.
QString importReport(const import::Check& checked, const ImportResult& result);

}  // namespace core
