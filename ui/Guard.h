// Runs a handler body and turns a database error that nobody caught into
// the error box with the database's own message. No exception crosses the
// event loop. A failure of the start-up and schema steps (store::DbError)
// arrives as a std::exception whose what() is its message.
#pragma once

#include <exception>

#include "core/LibraryError.h"
#include "ui/Modal.h"

namespace ui {

template <class Body>
bool guard(Modal& modal, QWidget* parent, Body&& body) {
    try {
        body();
        return true;
    } catch (const core::LibraryError& e) {
        modal.error(parent, e.message());
    } catch (const std::exception& e) {
        modal.error(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

}  // namespace ui
