// What the desk does for a stocktaking (蔵書点検), with no widget: starting
// one (one open at a time for the whole library), every scanned label
// recorded at once with one small write, a handheld scanner's file, the
// figures and the missing books, closing with the year's record, the lost
// marks, and reopening on the day it was closed by mistake.
//
// Several desks scan into the same stocktaking: a repeat is told by the
// library's key (stocktaking, book), never by what one desk holds.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/Clock.h"
#include "core/Library.h"
#include "core/StocktakingRecords.h"

namespace core {

// ---- The scope ------------------------------------------------------------

// "HKN:1,3;NDC:0-99,910-919" and back; an empty text is the whole library.
QString scopeText(const StocktakingScope& scope);
StocktakingScope scopeOf(const QString& text);

// The NDC ranges as the librarian types them: "000-099, 910-919, 4" (a
// single number is its own class). False with the part it could not read.
bool readNdcRanges(const QString& typed, QList<NdcRange>* ranges, QString* bad = nullptr);
QString ndcRangesText(const QList<NdcRange>& ranges);

// Is a book in scope: its location among the chosen (when any are chosen)
// and its NDC class within a chosen range (when any are chosen; a book
// without NDC is in none).
bool inScope(const StocktakingScope& scope, const QString& storageCode, bool hasNdc, double ndc);
// How a book scanned into a stocktaking of that scope is seen: a discarded
// copy, else in or outside the scope.
SeenKind seenKind(const StocktakingScope& scope, const StocktakingBook& b);

// ---- A scanner's file -----------------------------------------------------

// A handheld scanner's file: one barcode per line, or CSV with the barcode
// in its first column (a quoted field too). A BOM, CRLF and blank lines are
// nothing; a line whose code is not digits is a bad line.
struct ScannerFile {
    QStringList codes;    // in the order read
    int blankLines = 0;
    QList<int> badLines;  // line numbers, from 1
};
ScannerFile readScannerFile(const QByteArray& content);

// ---- Outcomes ---------------------------------------------------------------

struct StocktakingScan {
    enum Result {
        Checked,   // seen now for the first time
        Again,     // seen already (here or at another desk)
        Unknown,   // the catalogue does not know the label
        Discarded, // a discarded copy (廃棄)
        Outside,   // outside the scope
        BadCode,   // no book number in what was read
    };
    Result result = BadCode;
    std::optional<StocktakingBook> book;
    QString code;        // the book number read
    bool wasLost = false;  // the book had been marked lost: found now
    bool repeated = false; // Unknown/Outside/Discarded read before
};

struct StocktakingLoad {
    int lines = 0;       // codes read from the file
    int checked = 0;     // new
    int again = 0;       // repeated (also twice in the file)
    int unknown = 0;     // not in the catalogue
    int discarded = 0;
    int outside = 0;
    int blankLines = 0;
    QList<int> badLines;
    int found = 0;       // books marked lost that the file found
};

class Stocktaking {
public:
    Stocktaking(Library& library, const Clock& clock);

    std::optional<StocktakingRecord> openOne();
    // The closed stocktaking that may still be reopened today.
    std::optional<StocktakingRecord> reopenable();

    enum class Start { Started, AlreadyOpen };
    Start start(const QDate& day, const StocktakingScope& scope);

    // One scanned label into the open stocktaking: one look-up and one
    // small write.
    StocktakingScan scan(const StocktakingRecord& open, const QString& text);
    // A scanner's file into it, in one write.
    StocktakingLoad load(const StocktakingRecord& open, const QByteArray& content);

    StocktakingCounts counts(const StocktakingRecord& record);
    Rows missing(const StocktakingRecord& record);

    // Records the figures of today and closes it.
    StocktakingCounts close(const StocktakingRecord& open);
    int markLost(const StocktakingRecord& closed);
    enum class Reopen { Reopened, NotToday, AnotherOpen };
    Reopen reopen(const StocktakingRecord& closed);

private:
    Library& library_;
    const Clock& clock_;
};

}  // namespace core
