// The shared options (Reg) and the desk's window options (Regist).
#pragma once

#include "core/Options.h"

// Gives core its options from the data module's two connections: shared ones from the library
// file, the desk's own from the workstation file. The optional results let a caller tell an option
// never stored from one stored as zero.
class TDM;

namespace engines::sqlite {

class SqliteOptions : public core::Options {
public:
    // The data module is borrowed and must outlive this object.
    explicit SqliteOptions(TDM& dm) : dm_(dm) {}

    std::optional<core::SharedOptions> shared() override;
    void storeFixedDue(int flag, const QDate& date) override;
    core::DeskOptions desk() override;
    void storeDesk(const core::DeskOptions& options) override;
    std::optional<qint64> embargoDays() override;
    void storeEmbargoDays(std::optional<qint64> days) override;
    std::optional<int> userScheme() override;
    bool overdueRenewal() override;
    void storeOverdueRenewal(bool allowed) override;
    QString guideAddress() override;
    QString exportFolder() override;
    void storeExportFolder(const QString& folder) override;
    QString libraryCodeHash() override;

private:
    TDM& dm_;
};

}  // namespace engines::sqlite
