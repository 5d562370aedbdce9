// A handler body guarded like ui::guard, whose error box first says in
// Japanese what could not be done and then gives the database's own text.
#pragma once

#include <exception>

#include "core/LibraryError.h"
#include "ui/Modal.h"

namespace ui {

template <class Body>
bool guardDoing(Modal& modal, QWidget* parent, const QString& what, Body&& body) {
    try {
        body();
        return true;
    } catch (const core::LibraryError& e) {
        modal.error(parent, what + QLatin1Char('\n') + e.message());
    } catch (const std::exception& e) {
        modal.error(parent, what + QLatin1Char('\n') + QString::fromLocal8Bit(e.what()));
    }
    return false;
}

}  // namespace ui
