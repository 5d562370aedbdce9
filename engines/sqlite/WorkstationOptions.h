// The desk's own window options (Regist row 50) and addresses in the
// workstation file HM.db3, whatever engine holds the library.
#pragma once

#include "engines/shared/OptionsSql.h"

class TDM;

namespace engines::sqlite {

class WorkstationOptions : public engines::shared::DeskSide {
public:
    explicit WorkstationOptions(TDM& dm) : dm_(dm) {}
    core::DeskOptions desk() override;
    void storeDesk(const core::DeskOptions& options) override;
    QString guideAddress() override;
    QString exportFolder() override;
    void storeExportFolder(const QString& folder) override;

private:
    TDM& dm_;
};

}  // namespace engines::sqlite
