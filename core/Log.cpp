/*
 * Passes lines to one shared writer, created on first use, even during static initialisation.
 */
#include "core/Log.h"

namespace core::log {

namespace {
Writer& writer() {
    static Writer w;
    return w;
}
}  // namespace

void setWriter(Writer w) { writer() = std::move(w); }

void write(const QString& category, const QString& text) {
    if (writer()) writer()(category, text);
}

}  // namespace core::log
