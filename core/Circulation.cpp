#include "core/Circulation.h"

#include "core/Reservations.h"
#include "store/EntryRules.h"
#include "store/HeadRecord.h"
#include "store/IsbnKey.h"
#include "store/U_DM.h"

namespace core {

namespace {

// WK01.syomei holds 30 characters.
constexpr int WorkTitleLength = 30;

const QString WorkListSql = QStringLiteral("SELECT BOOK_ID, syomei FROM WK01 ORDER BY BOOK_ID");
const QString CreateWorkListSql =
    QStringLiteral("CREATE TABLE WK01 (BOOK_ID INTEGER NOT NULL PRIMARY KEY, syomei VARChar(30))");
const QString EmptyWorkListSql = QStringLiteral("Delete From WK01");
const QString PickedSql = QStringLiteral("SELECT COUNT(*) FROM WK01 WHERE BOOK_ID=:PM1");
const QString PickSql = QStringLiteral("INSERT INTO WK01 (BOOK_ID, syomei) VALUES (:BOOK_ID, :syomei)");

// The operational number compares as the number the system always wrote
// unquoted.
const QString BorrowerBySeitoNoSql = QStringLiteral("SELECT * FROM name WHERE seito_No=:PM1");
const QString BorrowerByNameIdSql = QStringLiteral("SELECT * FROM name WHERE Name_ID=:PM1");

const QString NameSearchSql = QStringLiteral(
    "Select Name_ID, seito_No, Name, Tel from Name"
    " where Name Like :PM1"
    " Order By Name_ID");

// ---- lending commit ----

const QString PickedBooksSql = QStringLiteral("SELECT * FROM wk01 ORDER BY BOOK_ID");

// Fails at once, before anything is written, while another desk holds the
// library's write lock. Nothing reads Reg.A1.
const QString WriteProbeSql = QStringLiteral("UPDATE reg SET A1='A' WHERE ID=1");

// The ledger row, the book's flag and the user's count of books not
// returned. A count never set counts as 0.
const QString LendSql = QStringLiteral(
    "INSERT INTO \n"
    "kashibo(Book_ID, name_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg, ISBN_ID) \n"
    "Values(:Book_ID,:name_ID,:seitoNo,:henkyakuyotei,:kashidashibi,:kashiFlg,:ISBN_ID); \n"
    "Update Book Set kashidashiF = 1 Where Book_ID=:Book_ID;\n"
    "Update Name Set mihenkyakuSU = IFNULL(mihenkyakuSU,0) +1 Where Name_ID=:Name_ID;");

// The borrower's own reservations of the title are fulfilled by the loan.
const QString DeleteOwnReservationsSql = QStringLiteral(
    "Delete From yoyaku\n"
    " Where (Book_ID=:PM1 or (ISBN_ID is Not Null and ISBN_ID<>'' and ISBN_ID=:PM2)) and Name_ID=:PM3;");

// The books the borrower holds now, read under the write lock.
const QString HeldSql = QStringLiteral("SELECT IFNULL(mihenkyakuSU,0) FROM Name WHERE Name_ID=:PM1");
const QString UnpickSql = QStringLiteral("DELETE FROM WK01 WHERE BOOK_ID=:PM1");

// ---- return and cancellation ----

const QString LoanDetailsSql = QStringLiteral(
    "Select * From kashibo"
    "  where kashiFlg='1'  and BOOK_ID=:PM");
const QString ReturnSql = QStringLiteral(
    "UPDATE book SET kashidashiF=0 WHERE book_ID=:book_ID; "
    "UPDATE name SET mihenkyakusu=mihenkyakusu-1 WHERE name_ID=:name_ID AND mihenkyakusu>0; "
    "UPDATE kashibo SET kashiFLG='', henkyakubi=:henkyakubi WHERE kashiFlg='1' AND book_ID=:book_ID; ");
const QString CancelSql = QStringLiteral(
    "UPDATE book SET kashidashiF=0 WHERE book_ID=:book_ID; "
    "UPDATE name SET mihenkyakusu=mihenkyakusu-1 WHERE name_ID=:name_ID AND mihenkyakusu>0; ");
const QString DeleteLoanSql = QStringLiteral(
    "Delete From kashibo"
    " Where BOOK_ID=:PM1 and kashiFlg=1");

// ---- loan check ----

const QString LoanCheckSql = QStringLiteral("Select * From kashibo  where kashiFlg=1 and BOOK_ID=:PM1 ");
const QString LoanCheckBookSql = QStringLiteral(
    "Select * From Book"
    " Where Book_ID=:PM1");
const QString LoanCheckNameSql = QStringLiteral("Select * From Name Where NAME_ID=:PM1");

// ---- options ----

const QString SharedOptionsSql = QStringLiteral("SELECT N1, N2, D2 FROM Reg WHERE ID=2");
const QString DeskOptionsSql = QStringLiteral("SELECT P2, P3 FROM Regist WHERE ID=50");
const QString StoreSharedOptionsSql = QStringLiteral("UPDATE Reg SET N2=:N2, D2=:D2 WHERE ID=2");
// Row 50 is written at closing when it does not exist yet.
const QString StoreDeskOptionsSql = QStringLiteral(
    "INSERT OR IGNORE INTO Regist (ID) VALUES (50);"
    "UPDATE Regist SET P1=1, P2=:P2, P3=:P3 WHERE ID=50");

}  // namespace

// ---------------------------------------------------------------- checks

Refusal checkEntry(const BookCheckInput& in) {
    // Books are lent to someone.
    if (!in.hasUser) return Refusal::NoUser;
    // The loan limit of a normal lending.
    if (in.limitApplies && in.loanCount >= in.loanLimit) return Refusal::OverLimit;
    return Refusal::None;
}

BookCheck checkBook(const BookCheckInput& in) {
    BookCheck out;
    auto refuse = [&out](Refusal r) {
        out.verdict = Verdict::Refused;
        out.refusal = r;
        return out;
    };
    if (const Refusal r = checkEntry(in); r != Refusal::None) return refuse(r);

    // A book the catalogue does not know.
    if (!in.book) return refuse(Refusal::UnknownBook);
    const store::Row& book = *in.book;
    out.bookId = book.integer(QStringLiteral("Book_ID"));
    out.isbnKey = book.text(QStringLiteral("ISBN"));
    out.title = workTitle(book.text(QStringLiteral("syomei2")));

    // New books stay in the library for the embargo's days. A book without
    // a registration date is an old one.
    const QDateTime registered = book.dateTime(QStringLiteral("tourokubi"));
    if (registered.isValid() && double(in.embargoDays) > entry::daysSince(registered, in.today))
        return refuse(Refusal::NewBook);

    out.isbnKey = isbnKey(out.isbnKey, in.isbnKeyLength);

    // Books that cannot go out.
    if (book.boolean(QStringLiteral("kintaiF"))) return refuse(Refusal::Barred);
    if (book.boolean(QStringLiteral("haikiF"))) return refuse(Refusal::Discarded);
    if (book.boolean(QStringLiteral("kashidashiF"))) return refuse(Refusal::OnLoan);

    // Each book once in the list.
    if (in.alreadyPicked && in.alreadyPicked(out.bookId)) return refuse(Refusal::AlreadyPicked);

    // Someone else waits first for this title: the librarian decides.
    if (in.firstReserver) {
        const std::optional<QString> first = in.firstReserver(out.bookId, out.isbnKey);
        if (first && *first != in.nameId) {
            out.verdict = Verdict::NeedsNotice;
            return out;
        }
    }
    out.verdict = Verdict::MayPick;
    return out;
}

QString workTitle(const QString& title) {
    QString t = title.left(WorkTitleLength);
    if (!t.isEmpty() && t.back().isHighSurrogate()) t.chop(1);
    return t;
}

// ---------------------------------------------------------------- Circulation

Circulation::Circulation(TDM& dm) : dm_(dm) {}

std::optional<store::Rows> Circulation::findBorrower(const QString& digits) {
    if (digits.size() == 5)
        return dm_.FDConnectionMain.query(BorrowerBySeitoNoSql, {{QStringLiteral("PM1"), digits.toLongLong()}});
    if (digits.size() == 6) return dm_.FDConnectionMain.query(BorrowerByNameIdSql, {{QStringLiteral("PM1"), digits}});
    return std::nullopt;
}

store::Rows Circulation::searchNames(const QString& text) {
    return dm_.FDConnectionMain.query(NameSearchSql, {{QStringLiteral("PM1"), QStringLiteral("%") + text + QStringLiteral("%")}});
}

store::Rows Circulation::outstandingLoans(const QString& nameId) { return dm_.outstandingLoans(nameId); }

void Circulation::createWorkList() {
    // In one transaction: a working folder that cannot take the new table
    // (a full disk) keeps the old one, never none.
    store::Transaction t(dm_.FDConnectionHM);
    dm_.FDConnectionHM.execute(QStringLiteral("DROP TABLE IF EXISTS WK01"));
    dm_.FDConnectionHM.execute(CreateWorkListSql);
    t.commit();
}

store::Rows Circulation::workList() { return dm_.FDConnectionHM.query(WorkListSql); }

void Circulation::emptyWorkList() {
    // An empty list stays as it is: deleting nothing would still write and
    // sync the workstation file at every user scan.
    if (dm_.FDConnectionHM.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM WK01)")).toLongLong() != 0)
        dm_.FDConnectionHM.execute(EmptyWorkListSql);
}

bool Circulation::isPicked(qint64 bookId) {
    return dm_.FDConnectionHM.scalar(PickedSql, {{QStringLiteral("PM1"), bookId}}).toLongLong() > 0;
}

void Circulation::pick(qint64 bookId, const QString& title) {
    dm_.FDConnectionHM.execute(PickSql, {{QStringLiteral("BOOK_ID"), bookId}, {QStringLiteral("syomei"), title}});
}

std::optional<store::Row> Circulation::findBook(const QString& number) {
    if (!dm_.BookFind(number)) return std::nullopt;
    return dm_.bookFQry.first();
}

BookCheck Circulation::checkBook(BookCheckInput in) {
    in.isbnKeyLength = dm_.settings.isbnKeyLength;
    in.today = dm_.clock.today();
    in.alreadyPicked = [this](qint64 id) { return isPicked(id); };
    in.firstReserver = [this](qint64 id, const QString& key) -> std::optional<QString> {
        const store::Rows waiting = dm_.yoyakuFind(id, key);
        if (waiting.isEmpty()) return std::nullopt;
        return waiting.first().text(QStringLiteral("Name_ID"));
    };
    return core::checkBook(in);
}

LendResult Circulation::lend(const QString& userBox, const QDate& lendingDate, const QDate& dueDate, int loanLimit,
                             LendRefusal* refusal) {
    LendRefusal localRefusal;
    LendRefusal& refused = refusal ? *refusal : localRefusal;
    refused = LendRefusal();

    // The borrower: the user box holds the fixed number after a lookup.
    if (!dm_.nameFind(userBox)) return LendResult::NoUser;
    const QString nameId = dm_.nameFQry.first().text(QStringLiteral("name_ID"));
    const QString seitoNo = dm_.nameFQry.first().text(QStringLiteral("seito_No"));

    const store::Rows picked = dm_.FDConnectionHM.query(PickedBooksSql);
    if (picked.isEmpty()) return LendResult::NoList;

    store::Connection& lib = dm_.FDConnectionMain;
    const int keyLength = dm_.settings.isbnKeyLength;
    try {
        lib.execute(WriteProbeSql);

        // BEGIN IMMEDIATE: from its first read the desk holds the write
        // lock, so what it checks cannot change before it writes.
        store::Transaction transaction(lib);

        // What may have changed since the books were picked. A book gone
        // from the catalogue or lent by another desk meanwhile is named and
        // leaves the list; no book is ever out twice.
        QList<store::Row> books;
        for (const store::Row& row : picked) {
            const qint64 bookId = row.integer(QStringLiteral("BOOK_ID"));
            const QString title = row.text(QStringLiteral("syomei"));
            if (!dm_.BookFind(QString::number(bookId))) {
                refused.books.push_back({LendRefusal::BookGone, bookId, title});
                continue;
            }
            const store::Row book = dm_.bookFQry.first();
            if (book.boolean(QStringLiteral("kashidashiF")) || dm_.kashiFind(QString::number(bookId))) {
                refused.books.push_back({LendRefusal::OnLoan, bookId, title});
                continue;
            }
            books.push_back(book);
        }
        // Another desk may have lent to the same borrower meanwhile: the
        // limit counts the books held now. The picks past it leave the list
        // from its end.
        if (refused.books.isEmpty() && loanLimit >= 0) {
            refused.held = int(lib.scalar(HeldSql, {{QStringLiteral("PM1"), nameId}}).toLongLong());
            const int room = qMax(0, loanLimit - refused.held);
            for (int i = room; i < picked.size(); ++i)
                refused.books.push_back({LendRefusal::OverLimit, picked.at(i).integer(QStringLiteral("BOOK_ID")),
                                         picked.at(i).text(QStringLiteral("syomei"))});
        }
        if (!refused.books.isEmpty()) {
            // Let the other desks go on before the librarian reads this.
            transaction.rollback();
            refused.reason = refused.books.first().reason;
            for (const LendRefusal::Book& b : refused.books)
                dm_.FDConnectionHM.execute(UnpickSql, {{QStringLiteral("PM1"), b.bookId}});
            return refused.reason == LendRefusal::BookGone ? LendResult::BookGone : LendResult::Failed;
        }

        for (const store::Row& book : books) {
            const qint64 bookId = book.integer(QStringLiteral("Book_ID"));
            const QString key = isbnKey(book.text(QStringLiteral("ISBN")), keyLength);
            lib.execute(LendSql, {{QStringLiteral("Book_ID"), bookId},
                                  {QStringLiteral("name_ID"), nameId},
                                  {QStringLiteral("seitoNo"), seitoNo},
                                  {QStringLiteral("henkyakuyotei"), dueDate},
                                  {QStringLiteral("kashidashibi"), lendingDate},
                                  {QStringLiteral("kashiFlg"), QStringLiteral("1")},
                                  {QStringLiteral("ISBN_ID"), key}});
            lib.execute(DeleteOwnReservationsSql, {{QStringLiteral("PM1"), bookId},
                                                   {QStringLiteral("PM2"), key},
                                                   {QStringLiteral("PM3"), nameId}});
            // The borrower's reservations are gone; the flags of the copy and
            // its title follow the reservations that remain.
            refreshReservedFlags(lib, bookId, keyLength);
        }
        transaction.commit();
    } catch (const store::DbError&) {
        // The transaction has rolled back on leaving the block; make sure,
        // then the librarian simply commits again.
        try {
            lib.rollback();
        } catch (const store::DbError&) {
        }
        refused = LendRefusal();
        return LendResult::Failed;
    }
    return LendResult::Lent;
}

TakeBack Circulation::takeBack(qint64 bookId, bool cancel, const std::function<void()>& beforeWrite) {
    TakeBack out;
    store::Connection& db = dm_.FDConnectionMain;
    const store::Rows seen = db.query(LoanDetailsSql, {{QStringLiteral("PM"), bookId}});
    if (!seen.isEmpty()) out.loanSeen = seen.first();

    if (!dm_.kashiFind(QString::number(bookId))) {
        out.result = TakeBack::NotOnLoan;
        return out;
    }
    if (beforeWrite) beforeWrite();

    // The writes: one transaction that acts only on the open row it finds
    // under the write lock. Another desk may have taken the book back since
    // the look-up above; then there is nothing left to take back.
    try {
        store::Transaction tx(db);
        const store::Rows open = db.query(LoanDetailsSql, {{QStringLiteral("PM"), bookId}});
        if (open.isEmpty()) {
            out.result = TakeBack::NoLongerOnLoan;
            return out;
        }
        out.loan = open.first();
        out.nameId = out.loan.text(QStringLiteral("NAME_ID"));
        const store::Params p{{QStringLiteral("book_ID"), bookId},
                              {QStringLiteral("name_ID"), out.nameId},
                              {QStringLiteral("henkyakubi"), dm_.clock.today()}};
        if (cancel) {
            db.execute(CancelSql, p);
            db.execute(DeleteLoanSql, {{QStringLiteral("PM1"), bookId}});
        } else {
            db.execute(ReturnSql, p);
        }
        tx.commit();
    } catch (const store::DbError&) {
        out.result = TakeBack::Failed;
        return out;
    }
    out.result = TakeBack::Done;
    return out;
}

LoanCheck Circulation::checkLoan(qint64 bookId) {
    LoanCheck out;
    store::Connection& db = dm_.FDConnectionMain;
    const store::Params p{{QStringLiteral("PM1"), bookId}};
    const store::Rows loan = db.query(LoanCheckSql, p);
    if (loan.isEmpty()) {
        const store::Rows book = db.query(LoanCheckBookSql, p);
        if (book.isEmpty()) {
            out.result = LoanCheck::NotRegistered;
        } else {
            out.result = LoanCheck::NotOnLoan;
            out.title = book.first().text(QStringLiteral("syomei2"));
        }
        return out;
    }
    const store::Row& l = loan.first();
    const store::Rows book = db.query(LoanCheckBookSql, {{QStringLiteral("PM1"), l.integer(QStringLiteral("BOOK_ID"))}});
    const store::Rows who = db.query(LoanCheckNameSql, {{QStringLiteral("PM1"), l.text(QStringLiteral("NAME_ID"))}});
    out.result = LoanCheck::OnLoan;
    out.title = book.isEmpty() ? QString() : book.first().text(QStringLiteral("syomei2"));
    out.name = who.isEmpty() ? QString() : who.first().text(QStringLiteral("NAME"));
    out.seitoNo = l.text(QStringLiteral("seitoNo"));
    return out;
}

void Circulation::readSharedOptions(WorkValues& work) {
    const store::Rows reg = dm_.FDConnectionMain.query(SharedOptionsSql);
    if (!reg.isEmpty()) {
        const store::Row& r = reg.first();
        work.embargoDays = int(r.integer(QStringLiteral("N1")));
        work.fixedDueFlag = int(r.integer(QStringLiteral("N2")));
        work.fixedDueDate = r.date(QStringLiteral("D2"));
    }
    if (!work.fixedDueDate.isValid()) work.fixedDueDate = dm_.clock.today();
}

DeskOptions Circulation::readDeskOptions() {
    const store::Rows regist = dm_.FDConnectionHM.query(DeskOptionsSql);
    DeskOptions out;
    if (!regist.isEmpty()) {
        out.confirmLending = int(regist.first().integer(QStringLiteral("P2")));
        out.confirmReturn = int(regist.first().integer(QStringLiteral("P3")));
    }
    return out;
}

void Circulation::readLoanRules(WorkValues& work) {
    const store::Rows head = HeadRecord::read(dm_.FDConnectionHM, {QStringLiteral("PM1"), QStringLiteral("kashisuu")});
    if (!head.isEmpty()) {
        work.loanPeriod = int(head.first().integer(QStringLiteral("PM1")));
        work.loanLimit = int(head.first().integer(QStringLiteral("kashisuu")));
    }
}

void Circulation::storeOptions(const WorkValues& work, const QDate& dueDate, const DeskOptions& desk) {
    dm_.FDConnectionMain.execute(StoreSharedOptionsSql,
                                 {{QStringLiteral("N2"), qint64(work.fixedDueFlag)}, {QStringLiteral("D2"), dueDate}});
    dm_.FDConnectionHM.execute(StoreDeskOptionsSql, {{QStringLiteral("P2"), qint64(desk.confirmLending)},
                                                     {QStringLiteral("P3"), qint64(desk.confirmReturn)}});
}

}  // namespace core
