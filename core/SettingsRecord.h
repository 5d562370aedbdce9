// The settings record: the first row of the workstation table Head, and
// the window options of the workstation file.
#pragma once

#include <optional>

#include "core/Records.h"

namespace core {

class SettingsRecord {
public:
    virtual ~SettingsRecord() = default;
    // The named columns of the record; none when there is no record yet.
    virtual std::optional<Row> read(const QStringList& columns) = 0;
    // One column by the NULL rules: "" when NULL or when there is no record.
    virtual QString text(const QString& column) = 0;
    // Writes the values (keyed by column name); makes the record when there
    // is none.
    virtual void write(const Params& values) = 0;
    // The loan period and limit; none when there is no record yet.
    virtual std::optional<LoanRules> loanRules() = 0;
    // The workstation's "音を鳴らす" (初期設定): true unless it was turned off.
    virtual bool soundOn() = 0;
    virtual void setSoundOn(bool on) = 0;
    // The desk's own access code (four digits), kept only as a slow hash.
    virtual void setDeskCode(const QString& code) = 0;
    // データ取り込み: this desk's choices of which header is which field
    // (core::import::choicesText), for books or for users.
    virtual QString importChoices(bool users) = 0;
    virtual void setImportChoices(bool users, const QString& text) = 0;
};

}  // namespace core
