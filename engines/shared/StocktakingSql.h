// Stocktaking (蔵書点検) written once for both engines over engines::Db:
// the statements beside the operations that run them.
#pragma once

#include "core/StocktakingRecords.h"

namespace engines {

// Carries a stocktaking through its stored life, from start through scans and counts to close, and
// reopening if needed, on whatever engines::Db it is given, so one set of operations serves both
// engines. No current stocktaking is remembered between calls: the caller passes its id to each
// operation that works on one, and the scope again wherever the set of books matters.
class Db;

class StocktakingSql : public core::StocktakingRecords {
public:
    // Only the reference is kept, so the Db must outlive this object.
    explicit StocktakingSql(Db& db) : db_(db) {}

    std::optional<core::StocktakingRecord> openOne() override;
    std::optional<core::StocktakingRecord> lastClosed() override;
    QList<core::StocktakingRecord> all() override;
    bool start(const QDate& day, const QString& scopeText) override;
    std::optional<core::StocktakingBook> book(qint64 bookId) override;
    QList<core::StocktakingBook> books(const QList<qint64>& bookIds) override;
    bool recordSeen(qint64 stocktakingId, const core::SeenBook& seen, bool wasLost, const QString& at) override;
    core::ScannedLabel scan(qint64 stocktakingId, const core::StocktakingScope& scope, qint64 bookId,
                            const QString& at) override;
    int recordSeenMany(qint64 stocktakingId, const QList<core::SeenBook>& seen, const QString& at) override;
    bool recordUnknown(qint64 stocktakingId, const QString& code) override;
    int recordUnknownMany(qint64 stocktakingId, const QStringList& codes) override;
    void clearLost(const QList<qint64>& bookIds) override;
    core::StocktakingCounts counts(qint64 stocktakingId, const core::StocktakingScope& scope) override;
    core::Rows missing(qint64 stocktakingId, const core::StocktakingScope& scope) override;
    // The counts are handed in by the caller, not returned, and no scope is passed, so they have
    // to be taken with counts() beforehand.
    void close(qint64 stocktakingId, const QDate& day, const core::StocktakingCounts& counts) override;
    int markLost(qint64 stocktakingId, const core::StocktakingScope& scope, const QDate& day) override;
    bool reopen(qint64 stocktakingId) override;
    bool isLost(qint64 bookId) override;
    void clearLost(qint64 bookId) override;
    core::Rows locations() override;

private:
    Db& db_;
};

}  // namespace engines
