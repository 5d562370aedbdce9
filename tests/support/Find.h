// A control of a window or tab found by its object name, as the desk names
// its controls; the test fails at the first use of a control that is not
// there.
#pragma once

#include <QLineEdit>
#include <QObject>

template <class T = QLineEdit>
T* child(const QObject& parent, const char* name) {
    T* c = parent.findChild<T*>(QLatin1String(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

template <class T = QLineEdit>
T* child(const QObject* parent, const char* name) {
    return child<T>(*parent, name);
}
