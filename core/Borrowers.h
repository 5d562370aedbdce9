// The users of the library (table Name).
#pragma once

#include <optional>

#include "core/Records.h"

namespace core {

class Borrowers {
public:
    virtual ~Borrowers() = default;
    // By the operational number as the lending tab compares it: the number
    // the system always wrote unquoted.
    virtual std::optional<Borrower> bySeitoNumber(qint64 number) = 0;
    // By the operational number as stored text.
    virtual std::optional<Borrower> bySeitoNo(const QString& seitoNo) = 0;
    // By the fixed number NAME_ID.
    virtual std::optional<Borrower> byNameId(const QString& nameId) = 0;
    // The borrower of book n's open loan (the loan check); none when the
    // book is not out or its borrower is gone.
    virtual std::optional<Borrower> ofOpenLoan(qint64 bookId) = 0;
    // The name search: Name_ID, seito_No, Name, Tel of the users whose name
    // contains the text, by NAME_ID.
    virtual Rows searchNames(const QString& text) = 0;
    // The books the user holds now (mihenkyakuSU, 0 when never set).
    virtual int held(const QString& nameId) = 0;
};

// The user by operational (5 digits, as stored text) or fixed (6 digits)
// number; none for any other length or when nobody has the number.
std::optional<Borrower> findBorrower(Borrowers& borrowers, const QString& number);

}  // namespace core

namespace core {

// The displayed user number (利用者番号) by the user-number scheme:
// seito_No under 4, NAME_ID under 5, empty otherwise.
QString userNumber(int scheme, const QString& seitoNo, const QString& nameId);
// The same for a list row with the columns seito_No and NAME_ID.
QString userNumber(int scheme, const Row& row);

}  // namespace core
