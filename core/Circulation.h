// What the circulation desk does, with no widget: the borrower lookup, the
// work list of the lending in progress, the lending checks, the lending
// commit (lend), the return and the lending cancellation (takeBack), the
// loan check and the options the circulation window reads and stores.
//
// Each operation returns an outcome; the window turns it into the system's
// message, focus and colours. It reads and writes through the library's
// interface (core/Library.h), whatever engine holds the library. A database
// failure that the desk reports in its own words ("busy", "failed") is
// caught here as core::LibraryError and nothing else; any other error
// reaches the guard of the handler that called the operation.
#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

#include "core/Library.h"
#include "core/Renewal.h"
#include "core/WorkValues.h"
#include "core/Clock.h"
#include "store/RunSettings.h"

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
    Lost,           // marked 不明 by a stocktaking: not on the shelf as far as the library knows
    HeldForOther,   // kept on the hold shelf for another pupil (BookCheck::holder)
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
    QString holder;     // HeldForOther: the pupil the copy is kept for
};

// What the checks read. The look-ups run only when the checks before them
// have passed, so the desk asks nothing it does not need.
struct BookCheckInput {
    bool hasUser = false;
    QString nameId;             // the borrower shown (NAME_ID)
    bool limitApplies = true;   // a normal lending and no control barcode
    int loanCount = 0;
    int loanLimit = 0;
    std::optional<Book> book;  // none when the catalogue does not know it
    int embargoDays = 0;
    QDate today;
    int isbnKeyLength = 12;
    std::function<bool(qint64 bookId)> alreadyPicked;
    // Whether a stocktaking marked the copy lost (不明図書); none: no mark.
    std::function<bool(qint64 bookId)> lost;
    // NAME_ID of the first reservation of the copy or its title; none when
    // nobody waits.
    std::function<std::optional<QString>(qint64 bookId, const QString& isbnKey)> firstReserver;
    // The hold of the copy (取り置き); none when it is not on the shelf.
    std::function<std::optional<Hold>(qint64 bookId)> hold;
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
        Held,       // another desk kept a picked book on the hold shelf for another pupil meanwhile
        OverLimit,  // the books held and picked pass the loan limit
    };
    Reason reason = None;  // of the first book named
    struct Book {
        Reason reason = None;
        qint64 bookId = 0;
        QString title;  // as the work list held it
    };
    QList<Book> books;  // the books taken off the work list
    QMap<qint64, QString> holders;  // Held: the pupil each book is kept for
    int held = 0;       // OverLimit: the books the borrower holds now
};

// No loan limit: a group lending.
constexpr int NoLoanLimit = -1;

// What the returns tab shows of a book taken back and its borrower.
struct ReturnDetails {
    std::optional<Book> book;          // none when the book is gone
    QString isbnKey;                   // its ISBN key by the key-length rule
    QString storage;                   // its storage location's name, "" when none
    std::optional<Borrower> borrower;  // none when the user is gone
    QString userNumber;                // the borrower's number by the desk's scheme
};

struct TakeBack {
    enum Result {
        Done,
        NotOnLoan,         // no open loan of the book
        NoLongerOnLoan,    // another desk took it back before this one wrote
        Failed,            // the database refused the write
    };
    Result result = NotOnLoan;
    std::optional<Loan> loanSeen;  // the open loan found first (its dates are shown)
    Loan loan;                     // the loan taken back (Done)
    QString nameId;                      // its borrower (Done)
    bool foundLost = false;              // NotOnLoan: a copy marked 不明, its mark now cleared
    ReturnDetails details;               // Done: what the returns tab shows of the book and borrower
};

struct LoanCheck {
    enum Result { NotRegistered, NotOnLoan, OnLoan };
    Result result = NotRegistered;
    QString title;    // the book's title (syomei2)
    QString seitoNo;  // OnLoan: the operational number stored at lending
    QString name;     // OnLoan: the borrower's name
};

// The borrower lookup of the lending tab.
// The header's dates are the librarian's, not the desk's: the lending date
// is not today, or the due date is not deskDue, the one the desk would set
// today (the fixed due date, or the borrower's period on an open day).
// Such dates stay for the session (a batch of past loans) and are shown so.
bool datesSetByHand(const QDate& lending, const QDate& due, const QDate& today, const QDate& deskDue);
// A loan due before today would be overdue as it is made.
inline bool overdueAtLending(const QDate& due, const QDate& today) { return due.isValid() && due < today; }

struct BorrowerLookup {
    enum Result {
        NoNumber,  // neither an operational nor a fixed number
        NoSuchUser,
        Found,
        BookLabel,  // a book's number (its label), read into the user box
        Left,  // found, but 卒業・転出: may not borrow (LeftUserText)
    };
    Result result = NoNumber;
    Borrower borrower;  // Found
    // Found: what the lending tab shows with him, read with him: his
    // outstanding loans (Circulation::outstandingLoans) and how many of them
    // were due before today (0 when they could not be counted).
    Rows loans;
    int overdue = 0;
};


// ---- The operations -----------------------------------------------------

class Circulation {
public:
    Circulation(Library& library, const RunSettings& settings, const Clock& clock);

    // The borrower by operational number (5 digits, compared as the number
    // the system always wrote) or fixed number (6 digits).
    BorrowerLookup findBorrower(const QString& digits);
    // The name search: users whose name contains the text, by NAME_ID.
    Rows searchNames(const QString& text);
    // The outstanding loans of one user, earliest due date first.
    Rows outstandingLoans(const QString& nameId);

    // The work list WK01 of the workstation database, ordered by BOOK_ID.
    void createWorkList();  // dropped and created empty at every opening
    Rows workList();
    void emptyWorkList();
    bool isPicked(qint64 bookId);
    void pick(qint64 bookId, const QString& title);

    // The book of a number as the desk reads it.
    std::optional<Book> findBook(const QString& number);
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

    // Renews the open loan of request.bookId on one write session, in the
    // desk's order: the look-up (a book that is not out takes no lock),
    // request.beforeWrite, the write lock (failing at once while another
    // desk holds it), the facts read again under it, the rule, the write.
    // A refusal writes nothing; a database failure is Failed, logged, with
    // nothing half-written.
    RenewalOutcome renew(const RenewalRequest& request);

    // The loan check: is book n out, and with whom.
    LoanCheck checkLoan(qint64 bookId);

    // The book and the borrower of a return, as the returns tab shows them.
    ReturnDetails returnDetails(qint64 bookId, const QString& nameId);
    // Does anyone wait for the copy or for its title (a non-empty key).
    bool anyoneWaiting(qint64 bookId, const QString& isbnKey);

    // Options: the shared embargo and fixed due date (Reg row 2), the
    // desk's confirmations (Regist row 50), the loan period and limit
    // (Head), and storing them back at closing.
    void readSharedOptions(WorkValues& work);
    DeskOptions readDeskOptions();
    void readLoanRules(WorkValues& work);
    // The library's calendar, groups and overdue settings with the desk's
    // own loan period and limit (read before) and the library's 延長回数.
    void readLendingRules(WorkValues& work);
    void storeOptions(const WorkValues& work, const QDate& dueDate, const DeskOptions& desk);

private:
    // The look-ups of what the returns tab shows after a return or a
    // renewal (the book's storage location, the borrower, his loans and
    // the title's reservations), for a commit to carry them.
    void readDetails(const std::optional<Book>& book, const QString& nameId, bool loansAndWaiting);
    ReturnDetails detailsOf(std::optional<Book> book, const QString& nameId);

    Library& library_;
    const RunSettings& settings_;
    const Clock& clock_;
};

}  // namespace core
