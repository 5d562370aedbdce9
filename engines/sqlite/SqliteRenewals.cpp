/*
 * Renews a loan in the library file and keeps the library's renewal limit. The rules of a renewal
 * are in engines::shared::renewWith; FileSteps only supplies the statements and the transaction it
 * calls for. The limit is N1 of the Reg row LimitRow, read by both the options side and the
 * renewal itself.
 */
#include "engines/sqlite/SqliteRenewals.h"

#include "engines/sqlite/SqliteReservations.h"

#include "engines/shared/LibrarySql.h"
#include "engines/shared/Mapping.h"
#include "engines/sqlite/SqliteLibrary.h"
#include "core/IsbnKey.h"
#include "store/Log.h"
#include "store/U_DM.h"

namespace engines::sqlite {

using namespace engines::sql;

namespace {

// Fails at once, before anything is written, while another desk holds the
// library's write lock. Nothing reads Reg.A1.
const QString WriteProbeSql = QStringLiteral("UPDATE reg SET A1='A' WHERE ID=1");

const QString LimitSql = QStringLiteral("SELECT N1 FROM Reg WHERE ID=:ID");
const QString StoreLimitSql = QStringLiteral(
    "INSERT OR IGNORE INTO Reg (ID) VALUES (:ID);"
    "UPDATE Reg SET N1=:N1 WHERE ID=:ID");

// The renewal's statements on the file. BEGIN IMMEDIATE after the probe:
// the desk holds the write lock from its first read.
class FileSteps : public engines::shared::RenewalSteps {
public:
    FileSteps(TDM& dm) : dm_(dm), lib_(dm.FDConnectionMain) {}
    store::Rows openLoan(qint64 bookId) override {
        return lib_.query(RenewalOpenLoanSql, {{QStringLiteral("book"), bookId}});
    }
    void begin() override {
        lib_.execute(WriteProbeSql);
        // tx_ is set only once the transaction has opened, so after a failed probe or a failed
        // start it is empty and rollback() has nothing of its own to undo.
        tx_ = std::make_unique<store::Transaction>(lib_);
    }
    QStringList reservers(qint64 bookId) override {
        const store::Rows isbn = lib_.query(RenewalBookIsbnSql, {{QStringLiteral("book"), bookId}});
        // A book that is not found gets an empty key, and the waiting list is still asked by book
        // id.
        const QString key =
            isbn.isEmpty() ? QString() : isbnKey(isbn.first().text(QStringLiteral("ISBN")), dm_.settings.isbnKeyLength);
        return SqliteReservations(dm_).waiting(bookId, key);
    }
    int renewals(qint64 autoId) override {
        return int(lib_.scalar(RenewalsSql, {{QStringLiteral("id"), autoId}}).toLongLong());
    }
    // Hands over the stored number as it is, with nullopt for a missing row or a NULL, whereas
    // limit() passes it through core::renewalLimitFrom.
    std::optional<qint64> storedLimit() override {
        const store::Rows stored = lib_.query(LimitSql, {{QStringLiteral("ID"), SqliteRenewals::LimitRow}});
        if (stored.isEmpty() || stored.first().isNull(QStringLiteral("N1"))) return std::nullopt;
        return stored.first().integer(QStringLiteral("N1"));
    }
    void write(qint64 autoId, const QDate& due, const QDate& today, const QVariant& oldDue) override {
        lib_.execute(RenewSql, {{QStringLiteral("id"), autoId},
                                {QStringLiteral("due"), due},
                                {QStringLiteral("today"), today},
                                {QStringLiteral("old"), oldDue}});
    }
    void commit() override {
        tx_->commit();
        // Reached only when the commit succeeded. If it throws, tx_ is still held and rollback()
        // can undo the renewal.
        tx_.reset();
    }
    // Nothing may escape, because the method is noexcept and an exception leaving it would end the
    // program. The check on tx_ lets it be called before begin() or after commit().
    void rollback() noexcept override {
        try {
            if (tx_) tx_->rollback();
            tx_.reset();
            lib_.rollback();
        } catch (...) {
        }
    }

private:
    TDM& dm_;
    store::Connection& lib_;
    std::unique_ptr<store::Transaction> tx_;
};

}  // namespace

SqliteRenewals::SqliteRenewals(TDM& dm) : dm_(dm) {}


int SqliteRenewals::limit() {
    return translated([&] {
        const store::Rows r = dm_.FDConnectionMain.query(LimitSql, {{QStringLiteral("ID"), LimitRow}});
        if (r.isEmpty() || r.first().isNull(QStringLiteral("N1"))) return core::renewalLimitFrom(std::nullopt);
        return core::renewalLimitFrom(r.first().integer(QStringLiteral("N1")));
    });
}

void SqliteRenewals::setLimit(int times) {
    translated([&] {
        // The number goes through the same core::renewalLimitFrom as on reading, so what is stored
        // already follows core's rule for limits.
        dm_.FDConnectionMain.execute(StoreLimitSql, {{QStringLiteral("ID"), LimitRow},
                                                     {QStringLiteral("N1"), qint64(core::renewalLimitFrom(times))}});
    });
}

core::RenewalOutcome SqliteRenewals::renew(const core::RenewalRequest& request) {
    // The steps live for this one call, so no transaction is carried over to the next renewal.
    FileSteps steps(dm_);
    return engines::shared::renewWith(steps, request);
}

}  // namespace engines::sqlite
