/*
 * Gives the core its settings from the workstation connection. The methods hold no SQL: they pass
 * the connection to HeadRecord, SoundSetting or ImportChoices, inside translated(), and convert
 * rows to core types where needed. Nothing is kept between calls, so a read after a write asks the
 * database again.
 */
#include "engines/sqlite/SqliteSettingsRecord.h"

#include "store/ImportChoices.h"

#include "engines/RowsFromStore.h"

#include "engines/sqlite/SqliteLibrary.h"
#include "store/AccessCodes.h"
#include "store/HeadRecord.h"
#include "store/SoundSetting.h"
#include "store/U_DM.h"

namespace engines::sqlite {

// The record's own statements are HeadRecord's (store/HeadRecord.cpp): the
// schema step and the start-up read the same row before any engine exists.

std::optional<core::Row> SqliteSettingsRecord::read(const QStringList& columns) {
    return translated([&]() -> std::optional<core::Row> {
        // An empty result means that Head has no row; callers get no value instead of a row of
        // blanks.
        core::Rows head = toCore(HeadRecord::read(dm_.FDConnectionHM, columns));
        if (head.isEmpty()) return std::nullopt;
        return head.first();
    });
}

QString SqliteSettingsRecord::text(const QString& column) {
    return translated([&] { return HeadRecord::text(dm_.FDConnectionHM, column); });
}

void SqliteSettingsRecord::write(const core::Params& values) {
    translated([&] { HeadRecord::write(dm_.FDConnectionHM, values); });
}

// Needs no translated() of its own because read() already has it. The two numbers fill LoanRules
// by position, so their order must follow its fields.
std::optional<core::LoanRules> SqliteSettingsRecord::loanRules() {
    const std::optional<core::Row> head = read({QStringLiteral("PM1"), QStringLiteral("kashisuu")});
    if (!head) return std::nullopt;
    return core::LoanRules{int(head->integer(QStringLiteral("PM1"))), int(head->integer(QStringLiteral("kashisuu")))};
}

bool SqliteSettingsRecord::soundOn() {
    return translated([&] { return SoundSetting::read(dm_.FDConnectionHM); });
}

void SqliteSettingsRecord::setSoundOn(bool on) {
    translated([&] { SoundSetting::write(dm_.FDConnectionHM, on); });
}

// Column PM5 receives the result of deskCodeValue(), not the argument itself.
void SqliteSettingsRecord::setDeskCode(const QString& code) {
    translated([&] { HeadRecord::write(dm_.FDConnectionHM, {{QStringLiteral("PM5"), AccessCodes::deskCodeValue(code)}}); });
}

QString SqliteSettingsRecord::importChoices(bool users) {
    return translated([&] { return ImportChoices::read(dm_.FDConnectionHM, users); });
}

void SqliteSettingsRecord::setImportChoices(bool users, const QString& text) {
    translated([&] { ImportChoices::write(dm_.FDConnectionHM, users, text); });
}

}  // namespace engines::sqlite
