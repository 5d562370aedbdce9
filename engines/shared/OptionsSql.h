// The shared options of the library (Reg: the fixed due date, the embargo
// of new books, the user-number scheme; the library's master code),
// written once for both engines over engines::Db. The desk's own window
// options and addresses stay in the workstation file whatever holds the
// library: the engine passes them in (engines/sqlite/WorkstationOptions.h).
#pragma once

#include "core/Options.h"

namespace engines {

class Db;

namespace shared {

// The desk's own part of core::Options, kept in the workstation file.
class DeskSide {
public:
    virtual ~DeskSide() = default;
    virtual core::DeskOptions desk() = 0;
    virtual void storeDesk(const core::DeskOptions& options) = 0;
    virtual QString guideAddress() = 0;
    virtual QString exportFolder() = 0;
    virtual void storeExportFolder(const QString& folder) = 0;
};

class OptionsSql : public core::Options {
public:
    OptionsSql(Db& db, DeskSide& desk) : db_(db), desk_(desk) {}

    std::optional<core::SharedOptions> shared() override;
    void storeFixedDue(int flag, const QDate& date) override;
    core::DeskOptions desk() override { return desk_.desk(); }
    void storeDesk(const core::DeskOptions& options) override { desk_.storeDesk(options); }
    std::optional<qint64> embargoDays() override;
    void storeEmbargoDays(std::optional<qint64> days) override;
    std::optional<int> userScheme() override;
    QString guideAddress() override { return desk_.guideAddress(); }
    QString exportFolder() override { return desk_.exportFolder(); }
    void storeExportFolder(const QString& folder) override { desk_.storeExportFolder(folder); }
    bool overdueRenewal() override;
    void storeOverdueRenewal(bool allowed) override;
    QString libraryCodeHash() override;

private:
    Db& db_;
    DeskSide& desk_;
};

}  // namespace shared
}  // namespace engines
