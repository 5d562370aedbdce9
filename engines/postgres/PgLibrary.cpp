#include "engines/postgres/PgLibrary.h"

#include "core/DailyLists.h"
#include "engines/RowsFromStore.h"
#include "engines/shared/LibrarySql.h"
#include "engines/shared/Mapping.h"
#include "engines/sqlite/SqliteOptions.h"
#include "engines/sqlite/SqliteSettingsRecord.h"
#include "engines/sqlite/SqliteWorkList.h"
#include "core/IsbnKey.h"
#include "store/U_DM.h"

namespace engines::postgres {

using namespace engines::sql;

// Why an advisory lock and not row locks: core's writes read first and
// write after (the lending commit checks every picked book, the borrower's
// count and the reservations, then writes the ledger, the flags and the
// reservations), and on the file everything they read stays as read
// because the desk holds the file's write lock from BEGIN IMMEDIATE on.
// One transaction-level advisory lock taken at the start of every write
// session gives the server the same order: two write sessions never
// overlap, what a session read cannot be changed by another session
// before it commits, and the lock goes with the transaction (commit,
// rollback, or a connection the server lost), so no desk can leave it
// behind. Row locks (SELECT ... FOR UPDATE) would have to name in advance
// every row each of core's reads touches, the reservations of a title
// among them, and a lending commit over several books would take them in
// an order that can deadlock against a return. Single statements outside a
// session (a memo, a reminder) need no lock: each is atomic on its own.
// Both starts wait for the lock as long as the busy timeout (lock_timeout)
// and then fail with Busy (55P03), as the file's probe and BEGIN IMMEDIATE
// wait for the file's busy timeout: the lending commit gives up where it
// gives up on the file, with the same outcome and message, and a return
// that meets a renewal waits for it instead of failing.
const char* const WriteLockSql = "SELECT pg_advisory_xact_lock(hashtext('kivodesk library write'))";

namespace {

const QString Key = QStringLiteral("PM1");

void lockForWrite(Connection& c) { c.execute(QString::fromLatin1(WriteLockSql)); }

class PgWriteSession : public core::WriteSession {
public:
    explicit PgWriteSession(Connection& c) : tx_(std::make_unique<Transaction>(c)) { lockForWrite(c); }
    void commit() override { tx_->commit(); }
    void rollback() override { tx_->rollback(); }

private:
    std::unique_ptr<Transaction> tx_;  // rolls back unless committed
};

}  // namespace

// ---------------------------------------------------------------- users

class PgBorrowers : public core::Borrowers {
public:
    explicit PgBorrowers(Connection& c) : c_(c) {}
    std::optional<core::Borrower> bySeitoNumber(qint64 number) override {
        return shared::borrowerOf(c_.query(BySeitoNoSql, {{Key, number}}));
    }
    std::optional<core::Borrower> bySeitoNo(const QString& seitoNo) override {
        return shared::borrowerOf(c_.query(BySeitoNoSql, {{Key, seitoNo}}));
    }
    std::optional<core::Borrower> byNameId(const QString& nameId) override {
        return shared::borrowerOf(c_.query(ByNameIdSql, {{Key, nameId}}));
    }
    // The file's LIKE ignores the case of Latin letters and knows no
    // escape character; ILIKE with an empty ESCAPE does the same.
    core::Rows searchNames(const QString& text) override {
        return toCore(c_.query(QStringLiteral("Select n.Name_ID, n.seito_No, n.Name, n.Tel, s.SYOZOKU from Name n"
                                       " LEFT JOIN SYOZOKU s ON s.SYOZOKU_ID = n.syozoku_ID"
                                       " where n.Name ILIKE :PM1 ESCAPE ''"
                                       " Order By n.Name_ID COLLATE \"C\""),
                        {{Key, QStringLiteral("%") + text + QStringLiteral("%")}}));
    }
    int held(const QString& nameId) override {
        return int(c_.scalar(QStringLiteral("SELECT COALESCE(mihenkyakuSU,0) FROM Name WHERE Name_ID=:PM1"), {{Key, nameId}})
                       .toLongLong());
    }

private:
    Connection& c_;
};

// ---------------------------------------------------------------- books

class PgBooks : public core::Books {
public:
    explicit PgBooks(Connection& c) : c_(c) {}
    std::optional<core::Book> find(qint64 bookId) override {
        const store::Rows rows = c_.query(BookSql, {{Key, bookId}});
        if (rows.isEmpty()) return std::nullopt;
        return shared::bookOf(rows.first());
    }
    std::optional<QString> storageName(qint64 code) override {
        const store::Rows rows = c_.query(StorageSql, {{Key, code}});
        if (rows.isEmpty()) return std::nullopt;
        return rows.first().text(QStringLiteral("HKN"));
    }

private:
    Connection& c_;
};

// ---------------------------------------------------------------- ledger

class PgLoans : public core::Loans {
public:
    explicit PgLoans(Connection& c) : c_(c) {}
    std::optional<core::Loan> openLoan(qint64 bookId) override {
        const store::Rows rows = c_.query(QStringLiteral("Select * From kashibo where kashiFlg='1' AND Book_ID=:PM1"),
                                          {{Key, bookId}});
        if (rows.isEmpty()) return std::nullopt;
        return shared::loanOf(rows.first());
    }
    core::Rows outstanding(const QString& nameId) override {
        return toCore(c_.query(QStringLiteral("Select Book.book_ID,book.syomei2,henkyakuyotei From kashibo"
                                       "    Left Join Book On  kashibo.Book_ID=book.book_ID"
                                       "    where  kashibo.kashiFlg='1' and kashibo.NAME_ID= :PM1"
                                       "    ORDER BY henkyakuyotei ASC NULLS FIRST"),
                        {{Key, nameId}}));
    }
    void lend(const core::NewLoan& loan) override {
        c_.execute(QStringLiteral("INSERT INTO kashibo(Book_ID, name_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg, ISBN_ID)"
                                  " Values(:Book_ID,:name_ID,:seitoNo,:henkyakuyotei,:kashidashibi,:kashiFlg,:ISBN_ID);"
                                  "Update Book Set kashidashiF = 1 Where Book_ID=:Book_ID;"
                                  "Update Name Set mihenkyakuSU = COALESCE(mihenkyakuSU,0) +1 Where Name_ID=:Name_ID;"),
                   {{QStringLiteral("Book_ID"), loan.bookId},
                    {QStringLiteral("name_ID"), loan.nameId},
                    {QStringLiteral("seitoNo"), loan.seitoNo},
                    {QStringLiteral("henkyakuyotei"), loan.dueDate},
                    {QStringLiteral("kashidashibi"), loan.lendingDate},
                    {QStringLiteral("kashiFlg"), QStringLiteral("1")},
                    {QStringLiteral("ISBN_ID"), loan.isbnKey}});
    }
    void closeLoan(qint64 bookId, const QString& nameId, const QDate& day) override {
        c_.execute(ReturnSql, {{QStringLiteral("book_ID"), bookId},
                               {QStringLiteral("name_ID"), nameId},
                               {QStringLiteral("henkyakubi"), day}});
    }
    void cancelLoan(qint64 bookId, const QString& nameId) override {
        c_.execute(CancelSql, {{QStringLiteral("book_ID"), bookId}, {QStringLiteral("name_ID"), nameId}});
        c_.execute(QStringLiteral("Delete From kashibo Where BOOK_ID=:PM1 and kashiFlg='1'"), {{Key, bookId}});
    }

private:
    Connection& c_;
};

// ---------------------------------------------------------------- reservations

namespace {

// The ISBN key of a book row, as isbnKey() computes it.
const QString KeyOfBook =
    QStringLiteral("(CASE WHEN length(%1ISBN)=13 THEN substr(%1ISBN,1,CAST(:len AS integer)) ELSE %1ISBN END)");

// A copy is reserved while a reservation names it or its non-empty key.
QString reservedOf(const QString& book) {
    return QStringLiteral("(CASE WHEN EXISTS (SELECT 1 FROM yoyaku y WHERE y.Book_ID=%1.Book_ID"
                          " OR (COALESCE(y.ISBN_ID,'')<>'' AND y.ISBN_ID=%2)) THEN 1 ELSE 0 END)")
        .arg(book, KeyOfBook.arg(book + QLatin1Char('.')));
}

const QString RefreshCopySql =
    QStringLiteral("UPDATE Book SET yoyakuF=%1 WHERE Book_ID=:id").arg(reservedOf(QStringLiteral("Book")));
// Every copy of a title has an ISBN that begins with the title's key, so
// the range in byte order finds them on the index book_isbn_c without
// reading the catalogue, whatever collation the database has.
const QString RefreshTitleSql =
    QStringLiteral("UPDATE Book SET yoyakuF=%1 WHERE (ISBN COLLATE \"C\")>=:key AND (ISBN COLLATE \"C\")<:keyEnd AND %2=:key")
                                    .arg(reservedOf(QStringLiteral("Book")), KeyOfBook.arg(QString()));
const QString RefreshAllSql = QStringLiteral("UPDATE Book SET yoyakuF=%1").arg(reservedOf(QStringLiteral("Book")));

// Oldest first; a reservation without a time first, as the file orders it.
const QString WaitingSql = QStringLiteral(
    "Select yoyakuDTime, Book_ID,Name_ID From yoyaku"
    " where Book_ID=:PM1 or (ISBN_ID=:PM2 AND (ISBN_ID<>'' AND ISBN_ID is NOT NULL) )"
    " Order By YoyakuDTime NULLS FIRST");

const QString ListSql = QStringLiteral(
    "SELECT  yoyaku.book_ID, yoyaku.yoyaku_No, yoyaku.yoyakubi, yoyaku.yoyakuDtime, yoyaku.memo,  name.name_ID, "
    "name.seito_No, name.name, Book.Book_ID, Book.ISBN, Book.syomei2,kashibo.* FROM yoyaku LEFT Join Book    ON "
    "yoyaku.Book_ID=Book.Book_ID LEFT Join kashibo ON yoyaku.Book_ID=kashibo.Book_ID AND kashibo.kashiFlg='1' LEFT "
    "Join name    ON yoyaku.name_ID=name.name_ID ");
const QString ByBookWhere =
    QStringLiteral(" where yoyaku.Book_ID = :PM1 or (yoyaku.ISBN_ID <> '' and yoyaku.ISBN_ID=:PM2) ");
const QString ByTimeOrder = QStringLiteral(" Order By yoyaku.yoyakuDTime NULLS FIRST");

const QString NoticeSql = QStringLiteral(
    "Select ISBN_ID,ISBN,name.Name_ID ,name.Seito_No,name.Name, yoyaku.yoyakuDTime, book.syomei2, yoyaku.Memo, "
    "Book.Book_ID, yoyaku.Yoyaku_No From yoyaku\n"
    "  Left Join Name On yoyaku.Name_ID=Name.Name_ID\n"
    "  Left Join Book On yoyaku.Book_ID=Book.Book_ID\n"
    " where yoyaku.Book_ID=:PM1 or ( (ISBN_ID<>'' and ISBN_ID=:PM2))\n"
    " Order By yoyaku.YoyakuDTime NULLS FIRST");

}  // namespace

class PgReservations : public core::ReservationBook {
public:
    explicit PgReservations(Connection& c) : c_(c) {}

    QStringList waiting(qint64 bookId, const QString& isbnKey) override {
        QStringList out;
        for (const store::Row& r : c_.query(WaitingSql, {{Key, bookId}, {QStringLiteral("PM2"), isbnKey}}))
            out << r.text(QStringLiteral("Name_ID"));
        return out;
    }
    qint64 lastNumber(qint64 bookId) override {
        const store::Rows taken = c_.query(NumbersSql, {{Key, bookId}});
        return taken.isEmpty() ? qint64(0) : taken.last().integer(QStringLiteral("yoyaku_No"));
    }
    void add(const core::NewReservation& r, qint64 number, const QDateTime& at) override {
        c_.execute(InsertReservationSql, {{QStringLiteral("No"), number},
                                          {QStringLiteral("Book"), r.bookId},
                                          {QStringLiteral("NameId"), r.nameId},
                                          {QStringLiteral("SeitoNo"), r.seitoNo},
                                          {QStringLiteral("Name"), r.name},
                                          {QStringLiteral("Day"), store::isoDate(at.date())},
                                          {QStringLiteral("DTime"), store::isoDateTime(at)},
                                          {QStringLiteral("Key"), r.isbnKey}});
    }
    void removeOwn(qint64 bookId, const QString& isbnKey, const QString& nameId) override {
        c_.execute(DeleteOwnSql, {{Key, bookId}, {QStringLiteral("PM2"), isbnKey}, {QStringLiteral("PM3"), nameId}});
    }
    void remove(qint64 bookId, const QString& nameId) override {
        c_.execute(DeleteReservationSql, {{Key, bookId}, {QStringLiteral("PM3"), nameId}});
    }
    void adjust() override { c_.execute(AdjustSql); }
    void cleanUp() override { c_.execute(CleanUpSql); }
    void refreshFlags(qint64 bookId, int isbnKeyLength) override {
        const store::Rows book = c_.query(BookIsbnSql, {{QStringLiteral("id"), bookId}});
        if (book.isEmpty()) return;
        const QString key = isbnKey(book.first().text(QStringLiteral("ISBN")), isbnKeyLength);
        const qint64 len = isbnKeyLength == 13 ? 13 : 12;
        if (key.isEmpty())
            c_.execute(RefreshCopySql, {{QStringLiteral("id"), bookId}, {QStringLiteral("len"), len}});
        else
            c_.execute(RefreshTitleSql, {{QStringLiteral("key"), key},
                                         {QStringLiteral("keyEnd"), key + QString::fromUcs4(U"\U0010FFFF")},
                                         {QStringLiteral("len"), len}});
    }
    void refreshAllFlags(int isbnKeyLength) override {
        c_.execute(RefreshAllSql, {{QStringLiteral("len"), qint64(isbnKeyLength == 13 ? 13 : 12)}});
    }
    std::optional<qint64> copyOnShelf(qint64 bookId, const QString& isbnKey, int isbnKeyLength) override {
        const store::Rows r = c_.query(CopyOnShelfSql, {{QStringLiteral("id"), bookId},
                                                        {QStringLiteral("key"), isbnKey},
                                                        {QStringLiteral("len"), qint64(isbnKeyLength == 13 ? 13 : 12)}});
        if (r.isEmpty()) return std::nullopt;
        return r.first().integer(0);
    }
    core::Rows list(const core::ReservationQuery& q) override {
        store::Params params;
        if (q.kind == core::ReservationQuery::ByUser) params = {{Key, q.digits}};
        if (q.kind == core::ReservationQuery::ByBook) params = {{Key, q.bookId}, {QStringLiteral("PM2"), q.isbnKey}};
        return toCore(c_.query(listSql(q), params));
    }
    void storeMemo(qint64 bookId, qint64 number, const QString& memo) override {
        c_.execute(MemoSql, {{Key, memo}, {QStringLiteral("PM2"), bookId}, {QStringLiteral("PM3"), number}});
    }
    core::Rows waitingList(qint64 bookId, const QString& isbnKey) override {
        return toCore(c_.query(NoticeSql, {{Key, bookId}, {QStringLiteral("PM2"), isbnKey}}));
    }

private:
    static QString listSql(const core::ReservationQuery& q) {
        return shared::reservationListSql(
            q, {ListSql, QStringLiteral(" Order By name.Seito_No COLLATE \"C\" NULLS FIRST, yoyaku.yoyakuDTime NULLS FIRST"),
                QStringLiteral(" Order By name.name_ID COLLATE \"C\" NULLS FIRST, yoyaku.yoyakuDTime NULLS FIRST"), ByBookWhere,
                ByTimeOrder});
    }

    Connection& c_;
};

// ---------------------------------------------------------------- daily lists

class PgDailyLists : public core::DailyLists {
public:
    explicit PgDailyLists(Connection& c) : c_(c) {}
    // Days are dates on the server: the range compares them directly, and
    // the indexes on kashidashibi and henkyakubi answer it. Rows equal in
    // the list's order come in the ledger's order, as the file gives them.
    core::DailyList read(core::DailyKind kind, const QDate& from, const QDate& to) override {
        const QString day = kind == core::DailyKind::Lending ? QStringLiteral("kashidashibi") : QStringLiteral("henkyakubi");
        const store::Params range{{Key, from}, {QStringLiteral("PM2"), to}};
        core::DailyList list;
        list.people = store::Row::asText(c_.scalar(
            QStringLiteral("Select Count(distinct(Name_ID)) From kashibo where %1>=:PM1 and %1<=:PM2").arg(day), range));
        list.rows = toCore(c_.query(
            QStringLiteral("Select Name.name_ID, Name.seito_No, Name.name, BOOK.syomei2, Book.NDC_ID, kashibo.* From kashibo"
                           " Left Join Book On kashibo.BOOK_ID=BOOK.BOOK_ID Left Join Name On kashibo.name_ID=NAME.name_ID"
                           " where kashibo.%1>=:PM1 and kashibo.%1<=:PM2"
                           " Order By Name.Seito_No COLLATE \"C\" NULLS FIRST, kashibo.henkyakubi NULLS FIRST,"
                           " kashibo.AutoID")
                .arg(day),
            range));
        return list;
    }

private:
    Connection& c_;
};

// ---------------------------------------------------------------- options

class PgOptions : public core::Options {
public:
    PgOptions(Connection& c, TDM& dm) : c_(c), desk_(dm) {}
    std::optional<core::SharedOptions> shared() override {
        const store::Rows reg = c_.query(SharedOptionsSql);
        if (reg.isEmpty()) return std::nullopt;
        const store::Row& r = reg.first();
        return core::SharedOptions{int(r.integer(QStringLiteral("N1"))), int(r.integer(QStringLiteral("N2"))),
                                   r.date(QStringLiteral("D2"))};
    }
    void storeFixedDue(int flag, const QDate& date) override {
        c_.execute(StoreFixedDueSql, {{QStringLiteral("N2"), qint64(flag)}, {QStringLiteral("D2"), date}});
    }
    // The desk's own window options and addresses stay in HM.db3.
    core::DeskOptions desk() override { return desk_.desk(); }
    void storeDesk(const core::DeskOptions& options) override { desk_.storeDesk(options); }
    QString guideAddress() override { return desk_.guideAddress(); }
    QString exportFolder() override { return desk_.exportFolder(); }
    void storeExportFolder(const QString& folder) override { desk_.storeExportFolder(folder); }
    // The library's master code, as `kivo-library move` brought it over.
    QString libraryCodeHash() override {
        if (!c_.hasTable(QStringLiteral("AccessCode"))) return QString();
        return store::Row::asText(c_.scalar(QStringLiteral("SELECT Hash FROM AccessCode WHERE ID=1")));
    }

    std::optional<qint64> embargoDays() override {
        const store::Rows reg = c_.query(RegN1Sql, {{QStringLiteral("ID"), qint64(2)}});
        if (reg.isEmpty() || reg.first().isNull(QStringLiteral("N1"))) return std::nullopt;
        return reg.first().integer(0);
    }
    void storeEmbargoDays(std::optional<qint64> days) override { storeN1(2, days ? QVariant(*days) : QVariant()); }
    std::optional<int> userScheme() override {
        const store::Rows reg = c_.query(RegN1Sql, {{QStringLiteral("ID"), qint64(10)}});
        if (reg.isEmpty()) return std::nullopt;
        return int(reg.first().integer(0));
    }

    bool overdueRenewal() override {
        const store::Rows reg = c_.query(RegN1Sql, {{QStringLiteral("ID"), engines::sql::OverdueRenewalRow}});
        return core::overdueRenewalFrom(reg.isEmpty() || reg.first().isNull(QStringLiteral("N1"))
                                            ? std::nullopt
                                            : std::optional<qint64>(reg.first().integer(0)));
    }
    void storeOverdueRenewal(bool allowed) override { storeN1(engines::sql::OverdueRenewalRow, qint64(allowed ? 1 : 0)); }
    // Reg row id's N1; the row is made when it does not exist yet.
    void storeN1(qint64 id, const QVariant& n1) {
        c_.execute(QStringLiteral("INSERT INTO Reg (ID) VALUES (:ID) ON CONFLICT (ID) DO NOTHING;"
                                  "UPDATE Reg SET N1=:N1 WHERE ID=:ID"),
                   {{QStringLiteral("ID"), id}, {QStringLiteral("N1"), n1}});
    }

private:
    Connection& c_;
    engines::sqlite::SqliteOptions desk_;
};

// ---------------------------------------------------------------- renewals

namespace {

// The shared option row that holds 延長回数 (Reg.N1), as on the file.
constexpr qint64 LimitRow = 20;

class ServerSteps : public shared::RenewalSteps {
public:
    ServerSteps(Connection& c, PgReservations& reservations, int keyLength)
        : c_(c), reservations_(reservations), keyLength_(keyLength) {}
    store::Rows openLoan(qint64 bookId) override { return c_.query(RenewalOpenLoanSql, {{QStringLiteral("book"), bookId}}); }
    void begin() override {
        tx_ = std::make_unique<Transaction>(c_);
        lockForWrite(c_);
    }
    QStringList reservers(qint64 bookId) override {
        const store::Rows isbn = c_.query(RenewalBookIsbnSql, {{QStringLiteral("book"), bookId}});
        const QString key = isbn.isEmpty() ? QString() : isbnKey(isbn.first().text(QStringLiteral("ISBN")), keyLength_);
        return reservations_.waiting(bookId, key);
    }
    int renewals(qint64 autoId) override {
        return int(c_.scalar(RenewalsSql, {{QStringLiteral("id"), autoId}}).toLongLong());
    }
    std::optional<qint64> storedLimit() override {
        const store::Rows stored = c_.query(RegN1Sql, {{QStringLiteral("ID"), LimitRow}});
        if (stored.isEmpty() || stored.first().isNull(QStringLiteral("N1"))) return std::nullopt;
        return stored.first().integer(QStringLiteral("N1"));
    }
    void write(qint64 autoId, const QDate& due, const QDate& today, const QVariant& oldDue) override {
        c_.execute(RenewSql, {{QStringLiteral("id"), autoId},
                              {QStringLiteral("due"), due},
                              {QStringLiteral("today"), today},
                              {QStringLiteral("old"), oldDue}});
    }
    void commit() override {
        tx_->commit();
        tx_.reset();
    }
    void rollback() noexcept override {
        if (tx_) tx_->rollback();
        tx_.reset();
    }

private:
    Connection& c_;
    PgReservations& reservations_;
    int keyLength_;
    std::unique_ptr<Transaction> tx_;
};

}  // namespace

class PgRenewals : public core::Renewals {
public:
    PgRenewals(Connection& c, PgReservations& reservations, PgOptions& options, TDM& dm)
        : c_(c), reservations_(reservations), options_(options), dm_(dm) {}
    core::RenewalOutcome renew(const core::RenewalRequest& request) override {
        ServerSteps steps(c_, reservations_, dm_.settings.isbnKeyLength);
        return shared::renewWith(steps, request);
    }
    int limit() override {
        const store::Rows r = c_.query(RegN1Sql, {{QStringLiteral("ID"), LimitRow}});
        if (r.isEmpty() || r.first().isNull(QStringLiteral("N1"))) return core::renewalLimitFrom(std::nullopt);
        return core::renewalLimitFrom(r.first().integer(QStringLiteral("N1")));
    }
    void setLimit(int times) override { options_.storeN1(LimitRow, qint64(core::renewalLimitFrom(times))); }

private:
    Connection& c_;
    PgReservations& reservations_;
    PgOptions& options_;
    TDM& dm_;
};

// ---------------------------------------------------------------- overdue

namespace {

// SQLite's CAST(text AS INTEGER): the leading whole number, 0 when there
// is none, NULL for NULL; the overdue list sorts the operational numbers so.
const QString SeitoNumber = QStringLiteral(
    "(CASE WHEN n.seito_No IS NULL THEN NULL"
    " WHEN n.seito_No ~ '^\\s*[-+]?[0-9]' THEN substring(n.seito_No from '^\\s*([-+]?[0-9]+)')::numeric"
    " ELSE 0 END)");

const QString OverdueListSql = sql::OverdueOpenLoansSql + QStringLiteral(
    "   AND (CAST(:cls AS bigint) IS NULL OR s.SYOZOKU_ID = CAST(:cls AS bigint))"
    " ORDER BY s.SYOZOKU_ID IS NULL, s.SYOZOKU_ID, %1 NULLS FIRST, n.seito_No COLLATE \"C\" NULLS FIRST,"
    "          k.henkyakuyotei NULLS FIRST, k.NAME_ID COLLATE \"C\" NULLS FIRST, k.BOOK_ID NULLS FIRST")
                                     .arg(SeitoNumber);

}  // namespace

class PgOverdue : public core::Overdue {
public:
    explicit PgOverdue(Connection& c) : c_(c) {}
    QVector<core::ClassEntry> classes() override {
        QVector<core::ClassEntry> out;
        for (const store::Row& r : c_.query(ClassesSql)) out.push_back({r.integer(0), r.text(1)});
        return out;
    }
    core::OverdueList list(const core::OverdueQuery& query) override {
        const store::Params p{
            {QStringLiteral("before"), query.baseDate.addDays(1 - query.minDays)},
            {QStringLiteral("cls"), query.classCode ? QVariant(*query.classCode) : QVariant()},
        };
        return shared::overdueListFrom(query, c_.query(OverdueListSql, p));
    }
    void recordReminders(const QVector<qint64>& loanIds, const QDate& day) override {
        if (loanIds.isEmpty()) return;
        Transaction t(c_);
        for (qint64 id : loanIds) {
            const store::Params p{{QStringLiteral("AutoID"), id}, {QStringLiteral("day"), day}};
            if (c_.scalar(RemindedOnSql, p).toLongLong() == 0) c_.execute(RecordReminderSql, p);
        }
        t.commit();
    }
    int overdueCount(const QString& nameId, const QDate& today) override {
        return int(c_.scalar(OverdueCountSql, {{QStringLiteral("NAME_ID"), nameId}, {QStringLiteral("today"), today}}).toLongLong());
    }

private:
    Connection& c_;
};

// ---------------------------------------------------------------- statistics

namespace {

// The file's statements in the server's words: the days are dates, the
// class code a number, NDC_ID a number or NULL.
// The year's loans by class and month, then the users of each class who
// borrowed (month 0), and by NDC main class and month: the ledger rows are
// first counted per borrower or book and month, so Name and Book are read
// once per borrower or book and month (as on the file).
const char* const StatClassLoansSql =
    "WITH per AS MATERIALIZED ("
    " SELECT k.NAME_ID AS who, CAST(EXTRACT(MONTH FROM k.kashidashibi) AS integer) AS month, COUNT(*) AS loans"
    " FROM kashibo k WHERE k.kashidashibi BETWEEN :first AND :last GROUP BY 1, 2),"
    " j AS MATERIALIZED ("
    " SELECT CASE WHEN n.NAME_ID IS NULL THEN 1 ELSE 0 END AS gone, n.syozoku_ID AS class, per.who, per.month, per.loans"
    " FROM per LEFT JOIN Name n ON n.NAME_ID = per.who)"
    " SELECT gone, class, month, CAST(SUM(loans) AS bigint) AS loans FROM j GROUP BY gone, class, month"
    " UNION ALL"
    " SELECT 0, class, 0, COUNT(DISTINCT who) FROM j WHERE gone = 0 GROUP BY class";
const char* const StatNdcLoansSql =
    "WITH per AS MATERIALIZED ("
    " SELECT k.BOOK_ID AS book, CAST(EXTRACT(MONTH FROM k.kashidashibi) AS integer) AS month, COUNT(*) AS loans"
    " FROM kashibo k WHERE k.kashidashibi BETWEEN :first AND :last GROUP BY 1, 2)"
    " SELECT CASE WHEN b.NDC_ID >= 0 AND b.NDC_ID < 1000 THEN CAST(trunc(b.NDC_ID / 100) AS integer) ELSE -1 END AS ndc,"
    " per.month, CAST(SUM(per.loans) AS bigint) AS loans"
    " FROM per LEFT JOIN Book b ON b.BOOK_ID = per.book GROUP BY 1, 2";
const char* const StatUsersSql = "SELECT syozoku_ID AS class, COUNT(*) AS users FROM Name GROUP BY 1";
const char* const StatClassNamesSql = "SELECT SYOZOKU_ID, SYOZOKU FROM SYOZOKU";
const char* const StatNdcNamesSql =
    "SELECT CAST(trunc(NDC_ID / 100) AS integer), NDC FROM NDC"
    " WHERE NDC_ID IN (0, 100, 200, 300, 400, 500, 600, 700, 800, 900)";
const char* const StatTopSql =
    "WITH g AS ("
    " SELECT CASE WHEN COALESCE(k.ISBN_ID, '') <> '' THEN k.ISBN_ID END AS isbn,"
    " CASE WHEN COALESCE(k.ISBN_ID, '') = '' THEN k.BOOK_ID END AS book,"
    " COUNT(*) AS loans, COUNT(DISTINCT k.BOOK_ID) AS copies,"
    " MIN(b.BOOK_ID) AS present, MIN(k.BOOK_ID) AS lent"
    " FROM kashibo k LEFT JOIN Book b ON b.BOOK_ID = k.BOOK_ID"
    " WHERE k.kashidashibi BETWEEN :first AND :last"
    " GROUP BY 1, 2)"
    " SELECT COALESCE(g.isbn, ''), COALESCE(g.present, g.lent), g.copies, g.loans, COALESCE(t.syomei2, '') AS title,"
    " g.present IS NOT NULL"
    " FROM g LEFT JOIN Book t ON t.BOOK_ID = g.present"
    " ORDER BY g.loans DESC, COALESCE(t.syomei2, '') COLLATE \"C\", COALESCE(g.isbn, '') COLLATE \"C\","
    " COALESCE(g.present, g.lent)"
    " LIMIT CAST(:top AS bigint)";

}  // namespace

class PgStatistics : public core::Statistics {
public:
    explicit PgStatistics(Connection& c) : c_(c) {}
    core::YearFigures schoolYear(const core::SchoolYear& year) override {
        const store::Params range{{QStringLiteral("first"), year.first()}, {QStringLiteral("last"), year.last()}};
        shared::YearRows rows;
        // One snapshot for every table, and no lock on anything.
        auto read = [&] {
            rows.classLoans = c_.query(QString::fromLatin1(StatClassLoansSql), range);
            rows.ndcLoans = c_.query(QString::fromLatin1(StatNdcLoansSql), range);
            rows.users = c_.query(QString::fromLatin1(StatUsersSql));
            rows.classNames = c_.query(QString::fromLatin1(StatClassNamesSql));
            rows.ndcNames = c_.query(QString::fromLatin1(StatNdcNamesSql));
            store::Params topParams = range;
            topParams.insert(QStringLiteral("top"), qint64(core::YearFigures::TopCount));
            rows.top = c_.query(QString::fromLatin1(StatTopSql), topParams);
        };
        if (c_.inTransaction()) {
            read();
        } else {
            Transaction t(c_, Connection::Isolation::RepeatableRead);
            read();
            t.commit();
        }
        return shared::yearFiguresFrom(year, rows);
    }

private:
    Connection& c_;
};

// ---------------------------------------------------------------- library

PgLibrary::PgLibrary(TDM& dm, ServerAddress address, Timeouts timeouts)
    : dm_(dm),
      conn_(std::move(address), timeouts),
      borrowers_(std::make_unique<PgBorrowers>(conn_)),
      books_(std::make_unique<PgBooks>(conn_)),
      loans_(std::make_unique<PgLoans>(conn_)),
      reservations_(std::make_unique<PgReservations>(conn_)),
      dailyLists_(std::make_unique<PgDailyLists>(conn_)),
      options_(std::make_unique<PgOptions>(conn_, dm)),
      workList_(std::make_unique<engines::sqlite::SqliteWorkList>(dm)),
      settingsRecord_(std::make_unique<engines::sqlite::SqliteSettingsRecord>(dm)),
      renewals_(std::make_unique<PgRenewals>(conn_, *reservations_, *options_, dm)),
      overdue_(std::make_unique<PgOverdue>(conn_)),
      statistics_(std::make_unique<PgStatistics>(conn_)) {}

PgLibrary::~PgLibrary() = default;

std::unique_ptr<core::WriteSession> PgLibrary::beginWrite(WriteStart) {
    return std::make_unique<PgWriteSession>(conn_);
}

core::Borrowers& PgLibrary::borrowers() { return *borrowers_; }
core::Books& PgLibrary::books() { return *books_; }
core::Loans& PgLibrary::loans() { return *loans_; }
core::ReservationBook& PgLibrary::reservations() { return *reservations_; }
core::DailyLists& PgLibrary::dailyLists() { return *dailyLists_; }
core::Options& PgLibrary::options() { return *options_; }
core::WorkList& PgLibrary::workList() { return *workList_; }
core::SettingsRecord& PgLibrary::settingsRecord() { return *settingsRecord_; }
core::Renewals& PgLibrary::renewals() { return *renewals_; }
core::Overdue& PgLibrary::overdue() { return *overdue_; }
core::Statistics& PgLibrary::statistics() { return *statistics_; }

}  // namespace engines::postgres
