// The 日書連MARC password. The desk itself never uses it; it is kept only
// in the system's keyring (the Secret Service over the session D-Bus,
// through QtKeychain) where one runs, and nowhere else: never in HM.db3,
// never in a file of QtKeychain's own (its clear fallback stays off).
#pragma once

#include <QString>
#include <optional>

namespace marc {

// A keyring service answers on this session's D-Bus.
bool keyringRuns();

// Keeps the password in the keyring; false with the reason otherwise.
bool keep(const QString& password, QString* error = nullptr);
// The kept password; none when there is none or no keyring answers.
std::optional<QString> kept(QString* error = nullptr);

// What the settings window says about it.
QString keptNote();
QString notKeptNote();

}  // namespace marc
