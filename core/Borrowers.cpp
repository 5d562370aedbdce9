/*
 * Tells a user's two numbers apart: by length when looking up, by the scheme when displaying.
 */
#include "core/Borrowers.h"

#include "store/RunSettings.h"

namespace core {

// Length alone decides and digits are not checked: "01234" goes to bySeitoNo with its leading
// zero, "001234" to byNameId.
std::optional<Borrower> findBorrower(Borrowers& borrowers, const QString& number) {
    if (number.size() == 5) return borrowers.bySeitoNo(number);
    if (number.size() == 6) return borrowers.byNameId(number);
    return std::nullopt;
}

QString userNumber(int scheme, const QString& seitoNo, const QString& nameId) {
    switch (userSchemeOf(scheme)) {
    case UserScheme::OperationalNumber: return seitoNo;
    case UserScheme::FixedNumber: return nameId;
    case UserScheme::None: break;
    }
    return QString();
}

QString userNumber(int scheme, const Row& row) {
    return userNumber(scheme, row.text(QStringLiteral("seito_No")), row.text(QStringLiteral("NAME_ID")));
}

}  // namespace core
