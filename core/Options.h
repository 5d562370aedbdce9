// The shared options (Reg, in the library) and the desk's window options
// (Regist, in the workstation file).
#pragma once

#include <optional>

#include "core/Records.h"

namespace core {

class Options {
public:
    virtual ~Options() = default;
    // Reg row 2: the new-book embargo and the fixed due date; none when
    // the row is missing.
    virtual std::optional<SharedOptions> shared() = 0;
    virtual void storeFixedDue(int flag, const QDate& date) = 0;
    // Regist row 50, written (and made when missing) at closing.
    virtual DeskOptions desk() = 0;
    virtual void storeDesk(const DeskOptions& options) = 0;
    // Reg row 2 N1 as stored, for the settings window: none when the row
    // is missing or the value was never set. Storing makes the row when it
    // is missing; none stores no value.
    virtual std::optional<qint64> embargoDays() = 0;
    virtual void storeEmbargoDays(std::optional<qint64> days) = 0;
    // Reg row 10 N1: the user-number scheme every desk of the library
    // uses; none when the row is missing.
    virtual std::optional<int> userScheme() = 0;
    // The library's master code (table AccessCode) as its stored slow
    // hash; empty when the library has none.
    virtual QString libraryCodeHash() = 0;
    // Reg row 21 N1: 延滞中の本の延長, whether a loan past its due date may
    // be renewed (許可する, the default when never set) or not (0).
    virtual bool overdueRenewal() = 0;
    virtual void storeOverdueRenewal(bool allowed) = 0;
    // The web address of the desk guide (Regist row 51 S4); empty when
    // not set.
    virtual QString guideAddress() = 0;
    // 保存先フォルダ of this desk (Regist row 51 S5, in the workstation
    // file whatever the library's engine): empty when not set.
    virtual QString exportFolder() = 0;
    virtual void storeExportFolder(const QString& folder) = 0;
};

}  // namespace core
