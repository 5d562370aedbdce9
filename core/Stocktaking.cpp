/*
 * Runs a stocktaking from its start, through single scans or a loaded scanner file, to its
 * closing, the marking of lost books and a reopening on the same day. The scope travels as text
 * between scopeText and scopeOf; inScope applies it to one book, and seenKind builds on that for
 * scans and loaded files alike, so both judge a book the same way. Stocktaking keeps no progress
 * itself: callers pass the record in and the library holds what was seen. Changes made in several
 * steps share one write session, ended by a commit.
 */
#include "core/Stocktaking.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include "core/EntryRules.h"

namespace core {

// ---------------------------------------------------------------- the scope

namespace {

// These prefixes are part of the scope's text form: after a change, scopeOf would pass over text
// written with the old ones.
const QString StoragePart = QStringLiteral("HKN:");
const QString NdcPart = QStringLiteral("NDC:");

bool allDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

// Bounds are padded to three digits and a single class is written once: 7 to 7 and 400 to 499 give
// "007,400-499".
QString ndcRangesText(const QList<NdcRange>& ranges) {
    QStringList parts;
    for (const NdcRange& r : ranges)
        parts << (r.from == r.to ? QStringLiteral("%1").arg(r.from, 3, 10, QLatin1Char('0'))
                                 : QStringLiteral("%1-%2").arg(r.from, 3, 10, QLatin1Char('0')).arg(r.to, 3, 10, QLatin1Char('0')));
    return parts.join(QLatin1Char(','));
}

// Works on a local list, so a bad part leaves *ranges as it was and is itself put in *bad; both
// pointers may be null. Text without a part is accepted and gives an empty list.
bool readNdcRanges(const QString& typed, QList<NdcRange>* ranges, QString* bad) {
    QList<NdcRange> out;
    // Full-width digits, commas and dashes read as their ASCII forms.
    QString text = typed.normalized(QString::NormalizationForm_KC);
    // Normalization leaves these three characters alone, so they are replaced by hand. It does
    // turn a full-width tilde into "~", which is why that is replaced too.
    text.replace(QChar(0x3001), QLatin1Char(','));  // 、
    text.replace(QChar(0x2212), QLatin1Char('-'));  // −
    text.replace(QChar(0x301C), QLatin1Char('-'));  // 〜
    text.replace(QLatin1Char('~'), QLatin1Char('-'));
    for (QString part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        if (part.isEmpty()) continue;
        // One number serves as both ends: "913" gives 913 to 913. "400-" splits into "400" and an
        // empty text, which allDigits refuses.
        const QStringList ends = part.split(QLatin1Char('-'));
        bool ok = ends.size() == 1 || ends.size() == 2;
        NdcRange r;
        if (ok) {
            const QString a = ends.first().trimmed();
            const QString b = ends.last().trimmed();
            ok = allDigits(a) && allDigits(b) && a.size() <= 3 && b.size() <= 3;
            if (ok) {
                r.from = a.toInt();
                r.to = b.toInt();
                ok = r.from <= r.to;
            }
        }
        if (!ok) {
            if (bad) *bad = part;
            return false;
        }
        out << r;
    }
    if (ranges) *ranges = out;
    return true;
}

// Storage codes 1 and 3 with NDC 400 to 499 give "HKN:1,3;NDC:400-499". An empty condition writes
// no part, so a scope without conditions is an empty text.
QString scopeText(const StocktakingScope& scope) {
    QStringList parts;
    if (!scope.storage.isEmpty()) {
        QStringList codes;
        for (qint64 c : scope.storage) codes << QString::number(c);
        parts << StoragePart + codes.join(QLatin1Char(','));
    }
    if (!scope.ndc.isEmpty()) parts << NdcPart + ndcRangesText(scope.ndc);
    return parts.join(QLatin1Char(';'));
}

StocktakingScope scopeOf(const QString& text) {
    StocktakingScope scope;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (part.startsWith(StoragePart)) {
            for (const QString& c : part.mid(StoragePart.size()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool ok = false;
                const qint64 code = c.toLongLong(&ok);
                if (ok) scope.storage << code;
            }
        } else if (part.startsWith(NdcPart)) {
            readNdcRanges(part.mid(NdcPart.size()), &scope.ndc);
        }
    }
    return scope;
}

// Both conditions must hold, and an empty one restricts nothing. A book without a numeric storage
// code or without an NDC number fails the condition that needs it.
bool inScope(const StocktakingScope& scope, const QString& storageCode, bool hasNdc, double ndc) {
    if (!scope.storage.isEmpty()) {
        bool ok = false;
        const qint64 code = storageCode.trimmed().toLongLong(&ok);
        if (!ok || !scope.storage.contains(code)) return false;
    }
    if (!scope.ndc.isEmpty()) {
        if (!hasNdc) return false;
        bool any = false;
        // The upper bound takes in the decimals of its class: with 910-913, 913.6 is below 914 and
        // counts, while 914 does not.
        for (const NdcRange& r : scope.ndc)
            if (ndc >= r.from && ndc < r.to + 1) any = true;
        if (!any) return false;
    }
    return true;
}

// ---------------------------------------------------------------- the scanner's file

ScannerFile readScannerFile(const QByteArray& content) {
    ScannerFile out;
    // A scanner writes ASCII; a file saved by a spreadsheet program may be
    // UTF-8 with its BOM, which the decoder drops.
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(content);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
        if (line.trimmed().isEmpty()) {
            // The break after the last line makes no line of its own.
            if (i + 1 < lines.size()) ++out.blankLines;
            continue;
        }
        // Only the first column is read, and its quotes are dropped after the split.
        QString code = line.section(QLatin1Char(','), 0, 0).trimmed();
        if (code.size() >= 2 && code.startsWith(QLatin1Char('"')) && code.endsWith(QLatin1Char('"')))
            code = code.mid(1, code.size() - 2).trimmed();
        // The digit test comes first, so bookNumberOf sees ASCII digits only; 0 from it means no
        // usable number. Bad lines are reported by their position in the file, counted from 1 with
        // blank lines included.
        if (!allDigits(code) || entry::bookNumberOf(code) == 0) {
            out.badLines << i + 1;
            continue;
        }
        out.codes << code;
    }
    return out;
}

// ---------------------------------------------------------------- Stocktaking

Stocktaking::Stocktaking(Library& library, const Clock& clock) : library_(library), clock_(clock) {}

std::optional<StocktakingRecord> Stocktaking::openOne() { return library_.stocktaking().openOne(); }

std::optional<StocktakingRecord> Stocktaking::reopenable() {
    if (library_.stocktaking().openOne()) return std::nullopt;
    std::optional<StocktakingRecord> last = library_.stocktaking().lastClosed();
    if (!last || last->closed != clock_.today()) return std::nullopt;
    return last;
}

Stocktaking::Start Stocktaking::start(const QDate& day, const StocktakingScope& scope) {
    return library_.stocktaking().start(day, scopeText(scope)) ? Start::Started : Start::AlreadyOpen;
}

SeenKind seenKind(const StocktakingScope& scope, const StocktakingBook& b) {
    // Tested before the scope, so a discarded book is reported as discarded even when it lies
    // outside.
    if (b.discarded) return SeenKind::Discarded;
    if (!inScope(scope, b.storageCode, b.hasNdc, b.ndc)) return SeenKind::Outside;
    return SeenKind::InScope;
}

StocktakingScan Stocktaking::scan(const StocktakingRecord& open, const QString& text) {
    StocktakingScan out;
    const qint64 number = entry::bookNumberOf(text);
    // 0 means the text is no book number; the default result goes back and nothing is recorded.
    if (number == 0) return out;
    out.code = QString::number(number);
    // The look-up and the write in one step: a desk far from its server
    // waits for one round trip per label.
    const ScannedLabel scanned = library_.stocktaking().scan(open.id, open.scope, number,
                                                             clock_.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    out.book = scanned.book;
    const bool fresh = scanned.fresh;
    if (!out.book) {
        out.result = StocktakingScan::Unknown;
        out.repeated = !fresh;
        return out;
    }
    const SeenKind kind = seenKind(open.scope, *out.book);
    out.wasLost = out.book->lost;
    switch (kind) {
    // Only a book in scope has a result of its own for a repeat; the others keep theirs and show
    // it through repeated alone.
    case SeenKind::InScope: out.result = fresh ? StocktakingScan::Checked : StocktakingScan::Again; break;
    case SeenKind::Outside: out.result = StocktakingScan::Outside; break;
    case SeenKind::Discarded: out.result = StocktakingScan::Discarded; break;
    }
    out.repeated = !fresh;
    return out;
}

StocktakingLoad Stocktaking::load(const StocktakingRecord& open, const QByteArray& content) {
    const ScannerFile file = readScannerFile(content);
    StocktakingLoad out;
    out.lines = file.codes.size();
    out.blankLines = file.blankLines;
    out.badLines = file.badLines;

    // Each book once: a second reading in the file is a repeat.
    QList<qint64> numbers;
    QSet<qint64> distinct;
    QList<qint64> order;
    // numbers keeps every reading and order each number once: a file with 5, 5, 7 leaves 5, 5, 7
    // in the one and 5, 7 in the other.
    for (const QString& code : file.codes) {
        const qint64 n = entry::bookNumberOf(code);
        numbers << n;
        if (!distinct.contains(n)) {
            distinct.insert(n);
            order << n;
        }
    }
    StocktakingRecords& records = library_.stocktaking();
    QHash<qint64, StocktakingBook> known;
    constexpr int Chunk = 500;
    for (int i = 0; i < order.size(); i += Chunk)
        for (const StocktakingBook& b : records.books(order.mid(i, Chunk))) known.insert(b.bookId, b);

    QList<SeenBook> inScope, aside;
    QStringList unknown;
    QList<qint64> found;
    int inScopeReadings = 0;
    QSet<qint64> taken;
    // The counters take every reading, repeats included, while taken lets each number into the
    // write lists once. A lost book goes into found whatever its kind.
    for (const qint64 n : numbers) {
        const auto it = known.constFind(n);
        if (it == known.constEnd()) {
            ++out.unknown;
            if (!taken.contains(n)) unknown << QString::number(n);
            taken.insert(n);
            continue;
        }
        const SeenKind kind = seenKind(open.scope, *it);
        if (kind == SeenKind::InScope) ++inScopeReadings;
        if (kind == SeenKind::Outside) ++out.outside;
        if (kind == SeenKind::Discarded) ++out.discarded;
        if (taken.contains(n)) continue;
        taken.insert(n);
        (kind == SeenKind::InScope ? inScope : aside) << SeenBook{n, kind};
        if (it->lost) found << n;
    }

    const QString at = clock_.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The look-ups are done before the session begins, so the write lock is not held for them; the
    // four writes are then committed together.
    const std::unique_ptr<WriteSession> session = library_.beginWrite();
    out.checked = records.recordSeenMany(open.id, inScope, at);
    records.recordSeenMany(open.id, aside, at);
    records.recordUnknownMany(open.id, unknown);
    records.clearLost(found);
    session->commit();
    // With 5 readings in scope and 3 counted as checked, again is 2.
    out.again = inScopeReadings - out.checked;
    out.found = found.size();
    return out;
}

StocktakingCounts Stocktaking::counts(const StocktakingRecord& record) {
    return library_.stocktaking().counts(record.id, record.scope);
}

Rows Stocktaking::missing(const StocktakingRecord& record) { return library_.stocktaking().missing(record.id, record.scope); }

StocktakingCounts Stocktaking::close(const StocktakingRecord& open) {
    const std::unique_ptr<WriteSession> session = library_.beginWrite();
    // The figures under the write lock: no desk's scan slips in between.
    const StocktakingCounts counts = library_.stocktaking().counts(open.id, open.scope);
    library_.stocktaking().close(open.id, clock_.today(), counts);
    session->commit();
    return counts;
}

// The date handed over is today's, not the day the stocktaking was closed.
int Stocktaking::markLost(const StocktakingRecord& closed) {
    const std::unique_ptr<WriteSession> session = library_.beginWrite();
    const int marked = library_.stocktaking().markLost(closed.id, closed.scope, clock_.today());
    session->commit();
    return marked;
}

Stocktaking::Reopen Stocktaking::reopen(const StocktakingRecord& closed) {
    // A record that is still open gets the same answer as one closed on another day.
    if (closed.open || closed.closed != clock_.today()) return Reopen::NotToday;
    const std::unique_ptr<WriteSession> session = library_.beginWrite();
    // The library refuses while another stocktaking is open; this return leaves the session
    // without a commit.
    if (!library_.stocktaking().reopen(closed.id)) return Reopen::AnotherOpen;
    session->commit();
    return Reopen::Reopened;
}

}  // namespace core
