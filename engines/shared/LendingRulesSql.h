// The library's lending rules (core::LendingRules) written once for both
// engines over engines::Db: the settings rows of KashiSettei, the ranges of
// Kyukanbi and the groups of KashiGroup with their members.
#pragma once

#include "core/LendingRules.h"

namespace engines {

class Db;

class LendingRulesSql : public core::LendingRules {
public:
    explicit LendingRulesSql(Db& db) : db_(db) {}

    core::LendingRulesData read() override;
    void storeSettings(const core::LendingRulesData& rules) override;
    qint64 addRange(const core::CalendarRange& range) override;
    void removeRange(qint64 id) override;
    void storeGroups(const QVector<core::LoanGroup>& groups) override;

private:
    void storeSetting(const QString& name, qint64 value);
    Db& db_;
};

}  // namespace engines
