// The records the desk works with, as values: what the library's engines
// give core and what core gives the windows. A list shown in a grid or
// printed as a report stays a list of rows (core::Rows, core/Rows.h, read
// by the desk's NULL rules), since its columns are the grid's and the
// report's own.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/Rows.h"

namespace core {

// A user (Name): the fixed number NAME_ID, the operational number
// seito_No, the name and the count of books not returned.
struct Borrower {
    QString nameId;
    QString seitoNo;
    QString name;
    int held = 0;  // mihenkyakuSU, 0 when never set
    std::optional<qint64> classCode;  // syozoku_ID, none when not set (the rule of the group)
};

// A book of the catalogue as the desk reads it.
struct Book {
    qint64 bookId = 0;
    QString isbn;            // as stored (the ISBN key is cut from it by the key-length rule)
    QString title;           // syomei2
    QString callNumber;      // seikyu
    QString storageCode;     // HKN_ID as stored, "" when none
    QDateTime registered;    // tourokubi; invalid for an old book without one
    bool barred = false;     // 貸出禁止 (kintaiF)
    bool discarded = false;  // 廃棄 (haikiF)
    bool onLoan = false;     // kashidashiF
};

// The open loan of a book (kashibo, kashiFlg "1").
struct Loan {
    qint64 bookId = 0;
    QString nameId;
    QString seitoNo;      // the operational number stored at lending
    QString lentText;     // kashidashibi as stored
    QString dueText;      // henkyakuyotei as stored
    QDateTime lent;       // the same read as a date; invalid when it is none
    QDateTime due;
};

// A loan to write: one book to one borrower.
struct NewLoan {
    qint64 bookId = 0;
    QString nameId;
    QString seitoNo;
    QDate lendingDate;
    QDate dueDate;
    QString isbnKey;
};

// A book picked into the work list of the lending in progress.
struct PickedBook {
    qint64 bookId = 0;
    QString title;  // as the work list holds it (30 characters)
};

// One reservation to write: the book, the user as found, and the title's key.
struct NewReservation {
    qint64 bookId = 0;
    QString isbnKey;
    QString nameId;
    QString seitoNo;
    QString name;
};

// The shared options of the circulation window (Reg row 2).
struct SharedOptions {
    int embargoDays = 0;   // N1
    int fixedDueFlag = 0;  // N2
    QDate fixedDueDate;    // D2; invalid when none
};

// The options the circulation window reads at opening (Regist row 50).
struct DeskOptions {
    int confirmLending = 0;  // P2: 0 shows the lending confirmation
    int confirmReturn = 0;   // P3: 0 shows the return confirmation
};

// The loan period and limit of the settings record.
struct LoanRules {
    int loanPeriod = 0;  // days (Head.PM1)
    int loanLimit = 0;   // books per user (Head.kashisuu)
};

}  // namespace core
