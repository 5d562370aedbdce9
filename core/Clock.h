// Today and now for the whole desk. Tests set the clock; nothing else
// reads the system clock.
#pragma once

#include <QDate>
#include <QDateTime>
#include <optional>

class Clock {
public:
    QDateTime now() const {
        if (fixed_) return *fixed_;
        QDateTime t = QDateTime::currentDateTime();
        t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
        return t;
    }
    QDate today() const { return now().date(); }

    void set(const QDateTime& t) { fixed_ = t; }
    void set(const QDate& d) { fixed_ = QDateTime(d, QTime(12, 0)); }
    void reset() { fixed_.reset(); }

private:
    std::optional<QDateTime> fixed_;
};
