// Stocktaking (蔵書点検) as the library keeps it: the stocktakings with
// their day, scope and closing figures (table Tenken), the books seen in
// each (TenkenSeen, one row per stocktaking and book, so that a repeat is
// told atomically by the row already there, whichever desk wrote it), the
// labels read that the catalogue does not know (TenkenUnknown) and the
// books marked lost (FumeiBook). The desk's rules over it are in
// core/Stocktaking.h.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "core/Rows.h"

namespace core {

// A range of NDC numbers, both ends included as whole classes: 910-919
// takes 910 to 919.999…
struct NdcRange {
    int from = 0;
    int to = 999;
    bool operator==(const NdcRange& o) const { return from == o.from && to == o.to; }
};

// What a stocktaking checks: some storage locations (HKN_ID), some NDC
// ranges, or both (a book must be in both); nothing chosen: every book.
struct StocktakingScope {
    QList<qint64> storage;
    QList<NdcRange> ndc;
    bool whole() const { return storage.isEmpty() && ndc.isEmpty(); }
};

// The figures of a stocktaking. A book on loan counts as present.
struct StocktakingCounts {
    int target = 0;   // 対象冊数: the books in scope, not discarded
    int checked = 0;  // 点検済み: of those, seen
    int onLoan = 0;   // 貸出中: of those, not seen and out on loan
    int missing = 0;  // 不明: neither seen nor on loan
    int outside = 0;  // 点検外の読み取り: books read outside the scope or discarded, and unknown labels
    bool operator==(const StocktakingCounts& o) const {
        return target == o.target && checked == o.checked && onLoan == o.onLoan && missing == o.missing &&
               outside == o.outside;
    }
};

// One stocktaking (a row of Tenken).
struct StocktakingRecord {
    qint64 id = 0;
    QDate started;          // its day (点検日)
    StocktakingScope scope;
    QString scopeText;      // as stored: "HKN:1,3;NDC:000-099,910-919"
    bool open = true;
    QDate closed;           // invalid while open
    StocktakingCounts counts;  // as recorded at closing
    int markedLost = 0;        // books marked 不明 at closing
};

// What a scanned label names, as the stocktaking reads it.
struct StocktakingBook {
    qint64 bookId = 0;
    QString title;        // syomei2
    QString callNumber;   // seikyu
    double ndc = 0;       // NDC_ID
    bool hasNdc = false;
    QString storageCode;  // HKN_ID as stored, "" when none
    QString storage;      // its name
    bool discarded = false;
    bool onLoan = false;
    bool lost = false;    // marked 不明 by an earlier stocktaking
};

// How a book was seen: in scope, outside it, or a discarded copy.
enum class SeenKind { InScope = 0, Outside = 1, Discarded = 2 };

struct SeenBook {
    qint64 bookId = 0;
    SeenKind kind = SeenKind::InScope;
};

// A label scanned into a stocktaking: the book as it was before the scan
// (none when the catalogue does not know the number), and whether this was
// its first reading there.
struct ScannedLabel {
    std::optional<StocktakingBook> book;
    bool fresh = false;
};

class StocktakingRecords {
public:
    virtual ~StocktakingRecords() = default;

    // The open stocktaking; none when none is open.
    virtual std::optional<StocktakingRecord> openOne() = 0;
    // The stocktaking closed last; none when none was ever closed.
    virtual std::optional<StocktakingRecord> lastClosed() = 0;
    // Every stocktaking, the latest first (the year's report).
    virtual QList<StocktakingRecord> all() = 0;

    // Starts one, unless one is open already (false): one at a time for the
    // whole library, told atomically by the library's own key.
    virtual bool start(const QDate& day, const QString& scopeText) = 0;

    // The book of a number; none when the catalogue does not know it.
    virtual std::optional<StocktakingBook> book(qint64 bookId) = 0;
    // The books of many numbers, at most a few hundred per call.
    virtual QList<StocktakingBook> books(const QList<qint64>& bookIds) = 0;

    // Records the book as seen; false when it was seen already (by this or
    // another desk). A book marked lost is found: the mark goes, in the same
    // write.
    virtual bool recordSeen(qint64 stocktakingId, const SeenBook& seen, bool wasLost, const QString& at) = 0;
    // Many in one write (a scanner's file); the number newly recorded.
    virtual int recordSeenMany(qint64 stocktakingId, const QList<SeenBook>& seen, const QString& at) = 0;
    // One scanned label read and recorded in one step: a known book as seen
    // (its kind by core::seenKind for the scope), a copy marked lost found
    // (the mark goes in the same write), an unknown number as an unknown
    // label (its code the number's digits).
    virtual ScannedLabel scan(qint64 stocktakingId, const StocktakingScope& scope, qint64 bookId, const QString& at) = 0;
    // An unknown label; false when it was read before.
    virtual bool recordUnknown(qint64 stocktakingId, const QString& code) = 0;
    virtual int recordUnknownMany(qint64 stocktakingId, const QStringList& codes) = 0;
    // Clears the lost marks of these books (found by a scanner's file).
    virtual void clearLost(const QList<qint64>& bookIds) = 0;

    // The figures now (what the window shows while scanning).
    virtual StocktakingCounts counts(qint64 stocktakingId, const StocktakingScope& scope) = 0;
    // The missing books in call-number order: BOOK_ID, syomei2, seikyu,
    // NDC_ID, HKN (the location's name), lastLent (the latest lending's
    // day), className (its borrower's class now). No pupil's name.
    virtual Rows missing(qint64 stocktakingId, const StocktakingScope& scope) = 0;

    // Closes it with its figures on the day.
    virtual void close(qint64 stocktakingId, const QDate& day, const StocktakingCounts& counts) = 0;
    // Marks the missing books of a closed stocktaking lost; the number marked.
    virtual int markLost(qint64 stocktakingId, const StocktakingScope& scope, const QDate& day) = 0;
    // Opens a closed one again, its lost marks taken back; false when
    // another is open.
    virtual bool reopen(qint64 stocktakingId) = 0;

    // A book marked lost (the lending check), and its mark cleared (a return).
    virtual bool isLost(qint64 bookId) = 0;
    virtual void clearLost(qint64 bookId) = 0;

    // The storage locations (HKN_ID, HKN) for the scope.
    virtual Rows locations() = 0;
};

}  // namespace core
