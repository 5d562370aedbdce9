// What the circulation desk does, with no widget: the borrower lookup, the
// work list of the lending in progress, the lending checks, the lending
// commit (lend), the return and the lending cancellation (takeBack), the
// loan check and the options the circulation window reads and stores.
//
// Each operation returns an outcome; the window turns it into the system's
// message, focus and colours. A database failure that the desk reports in
// its own words ("busy", "failed") is caught here as store::DbError and
// nothing else; any other error reaches the guard of the handler that
// called the operation.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "core/WorkValues.h"
#include "store/Sql.h"

class TDM;

namespace core {

// ---- The lending checks -------------------------------------------------

// Why a scanned book is not picked, in the order the desk checks.
enum class Refusal {
    None,
    NoUser,         // no borrower shown
    OverLimit,      // a normal lending at the loan limit
    UnknownBook,    // the catalogue does not know the number
    NewBook,        // registered fewer days ago than the embargo
    Barred,         // 貸出禁止 (kintaiF)
    Discarded,      // 廃棄 (haikiF)
    OnLoan,         // kashidashiF
    AlreadyPicked,  // in the work list already
};

enum class Verdict {
    Refused,      // see refusal
    NeedsNotice,  // someone else reserved the title first: the librarian decides
    MayPick,
};

struct BookCheck {
    Verdict verdict = Verdict::Refused;
    Refusal refusal = Refusal::None;
    qint64 bookId = 0;  // the book's number once it is known
    QString isbnKey;    // its ISBN key by the key-length rule
    QString title;      // its title as the work list holds it
};

// What the checks read. The look-ups run only when the checks before them
// have passed, so the desk asks nothing it does not need.
struct BookCheckInput {
    bool hasUser = false;
    QString nameId;             // the borrower shown (NAME_ID)
    bool limitApplies = true;   // a normal lending and no control barcode
    int loanCount = 0;
    int loanLimit = 0;
    std::optional<store::Row> book;  // the catalogue row; none when unknown
    int embargoDays = 0;
    QDate today;
    int isbnKeyLength = 12;
    std::function<bool(qint64 bookId)> alreadyPicked;
    // NAME_ID of the first reservation of the copy or its title; none when
    // nobody waits.
    std::function<std::optional<QString>(qint64 bookId, const QString& isbnKey)> firstReserver;
};

// The checks that come before the book is read: a borrower, the loan limit.
Refusal checkEntry(const BookCheckInput& in);
// Every check in the desk's order, from the borrower to the reservations.
BookCheck checkBook(const BookCheckInput& in);

// As much of a title as the work list holds (30 characters), never half a
// character.
QString workTitle(const QString& title);

// ---- Outcomes of the writes ---------------------------------------------

enum class LendResult {
    Lent,
    NoUser,    // the user box holds no known borrower
    NoList,    // the work list is empty
    BookGone,  // a picked book is no longer in the catalogue
    Failed,    // the database refused, or a picked book or the limit stood in the way (see LendRefusal)
};

// Why a commit wrote nothing although the database answered. The books
// named here have been taken off the work list; the rest stay picked, so
// the librarian commits again.
struct LendRefusal {
    enum Reason {
        None,       // the database refused (busy): commit again as it is
        BookGone,   // a picked book is no longer in the catalogue
        OnLoan,     // another desk lent a picked book after it was picked
        OverLimit,  // the books held and picked pass the loan limit
    };
    Reason reason = None;  // of the first book named
    struct Book {
        Reason reason = None;
        qint64 bookId = 0;
        QString title;  // as the work list held it
    };
    QList<Book> books;  // the books taken off the work list
    int held = 0;       // OverLimit: the books the borrower holds now
};

// No loan limit: a group lending.
constexpr int NoLoanLimit = -1;

struct TakeBack {
    enum Result {
        Done,
        NotOnLoan,         // no open loan of the book
        NoLongerOnLoan,    // another desk took it back before this one wrote
        Failed,            // the database refused the write
    };
    Result result = NotOnLoan;
    std::optional<store::Row> loanSeen;  // the open loan found first (its dates are shown)
    store::Row loan;                     // the loan taken back (Done)
    QString nameId;                      // its borrower (Done)
};

struct LoanCheck {
    enum Result { NotRegistered, NotOnLoan, OnLoan };
    Result result = NotRegistered;
    QString title;    // the book's title (syomei2)
    QString seitoNo;  // OnLoan: the operational number stored at lending
    QString name;     // OnLoan: the borrower's name
};

// The options the circulation window reads at opening.
struct DeskOptions {
    int confirmLending = 0;  // Regist row 50 P2: 0 shows the lending confirmation
    int confirmReturn = 0;   // Regist row 50 P3: 0 shows the return confirmation
};

// ---- The operations -----------------------------------------------------

class Circulation {
public:
    explicit Circulation(TDM& dm);

    // The borrower by operational number (5 digits, compared as the number
    // the system always wrote) or fixed number (6 digits); std::nullopt
    // for any other length, empty rows when nobody has the number.
    std::optional<store::Rows> findBorrower(const QString& digits);
    // The name search: users whose name contains the text, by NAME_ID.
    store::Rows searchNames(const QString& text);
    // The outstanding loans of one user, earliest due date first.
    store::Rows outstandingLoans(const QString& nameId);

    // The work list WK01 of the workstation database, ordered by BOOK_ID.
    void createWorkList();  // dropped and created empty at every opening
    store::Rows workList();
    void emptyWorkList();
    bool isPicked(qint64 bookId);
    void pick(qint64 bookId, const QString& title);

    // The catalogue row of a book number as the desk reads it.
    std::optional<store::Row> findBook(const QString& number);
    // The lending checks with the desk's own look-ups (work list,
    // reservations).
    BookCheck checkBook(BookCheckInput in);

    // Writes every picked book of the work list on the ledger for the
    // borrower in the user box, in one transaction: wholly or not at all.
    // Under the write lock it checks again what may have changed since the
    // books were picked: each book still there and not on loan, and the
    // books held plus the books picked within loanLimit (NoLoanLimit: none).
    // A refused book (or the picks past the limit) leaves the work list,
    // and refusal says which.
    LendResult lend(const QString& userBox, const QDate& lendingDate, const QDate& dueDate,
                    int loanLimit = NoLoanLimit, LendRefusal* refusal = nullptr);

    // The return (cancel false) or the lending cancellation (cancel true)
    // of book n. beforeWrite runs after the look-up and before the write.
    TakeBack takeBack(qint64 bookId, bool cancel, const std::function<void()>& beforeWrite = {});

    // The loan check: is book n out, and with whom.
    LoanCheck checkLoan(qint64 bookId);

    // Options: the shared embargo and fixed due date (Reg row 2), the
    // desk's confirmations (Regist row 50), the loan period and limit
    // (Head), and storing them back at closing.
    void readSharedOptions(WorkValues& work);
    DeskOptions readDeskOptions();
    void readLoanRules(WorkValues& work);
    void storeOptions(const WorkValues& work, const QDate& dueDate, const DeskOptions& desk);

private:
    TDM& dm_;
};

}  // namespace core
