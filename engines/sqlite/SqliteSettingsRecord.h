// The settings record Head of the workstation file.
#pragma once

#include "core/SettingsRecord.h"

class TDM;

namespace engines::sqlite {

// Holds only a reference to the data module, which must outlive it, and keeps no copy of the
// record.
class SqliteSettingsRecord : public core::SettingsRecord {
public:
    explicit SqliteSettingsRecord(TDM& dm) : dm_(dm) {}

    std::optional<core::Row> read(const QStringList& columns) override;
    QString text(const QString& column) override;
    void write(const core::Params& values) override;
    // Gives no value when the record has no row, so test the result before using it.
    std::optional<core::LoanRules> loanRules() override;
    bool soundOn() override;
    void setSoundOn(bool on) override;
    void setDeskCode(const QString& code) override;
    QString importChoices(bool users) override;
    void setImportChoices(bool users, const QString& text) override;

private:
    TDM& dm_;
};

}  // namespace engines::sqlite
