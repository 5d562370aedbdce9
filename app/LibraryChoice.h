// The desk's library as the windows hold it: one object for the whole run,
// made at start-up over the SQLite file and pointed at the engine the
// settings record names each time the record is applied (at start-up and
// after 初期設定). The windows bind their core services to it once, when
// they are created, before the record has been read.
#pragma once

#include <memory>

#include "core/Library.h"

class LibraryChoice : public core::Library {
public:
    explicit LibraryChoice(std::unique_ptr<core::Library> engine) : engine_(std::move(engine)) {}

    void use(std::unique_ptr<core::Library> engine) { engine_ = std::move(engine); }
    core::Library& engine() { return *engine_; }

    std::unique_ptr<core::WriteSession> beginWrite(WriteStart start) override { return engine_->beginWrite(start); }
    core::Borrowers& borrowers() override { return engine_->borrowers(); }
    core::Books& books() override { return engine_->books(); }
    core::Loans& loans() override { return engine_->loans(); }
    core::ReservationBook& reservations() override { return engine_->reservations(); }
    core::DailyLists& dailyLists() override { return engine_->dailyLists(); }
    core::Options& options() override { return engine_->options(); }
    core::WorkList& workList() override { return engine_->workList(); }
    core::SettingsRecord& settingsRecord() override { return engine_->settingsRecord(); }
    core::Renewals& renewals() override { return engine_->renewals(); }
    core::Overdue& overdue() override { return engine_->overdue(); }
    core::Statistics& statistics() override { return engine_->statistics(); }
    core::Imports& imports() override { return engine_->imports(); }
    core::StocktakingRecords& stocktaking() override { return engine_->stocktaking(); }
    core::HoldShelf& holdShelf() override { return engine_->holdShelf(); }
    QString takeFaultMessage() override { return engine_->takeFaultMessage(); }
    core::LendingRules& lendingRules() override { return engine_->lendingRules(); }
    void readAhead(const std::function<void()>& reads) override { engine_->readAhead(reads); }

private:
    std::unique_ptr<core::Library> engine_;
};
