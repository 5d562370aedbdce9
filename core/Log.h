// The desk's log as the layers above the files see it: one line with a
// category naming the part of the desk ("DB", "印刷", "出力", "案内", …).
// Where the lines go (kivodesk.log in the working folder, rotated) is the
// composition root's choice: it installs the writer when it builds the
// desk; before that, and in a program that installs none, lines are
// dropped. Never write an access code or a password here.
#pragma once

#include <QString>
#include <functional>

namespace core::log {

using Writer = std::function<void(const QString& category, const QString& text)>;

void setWriter(Writer writer);
void write(const QString& category, const QString& text);

}  // namespace core::log
