// The library engine that the tests of core run against, chosen here and
// nowhere else: KIVO_TEST_ENGINE names it ("sqlite", the default). A second
// engine adds its case to engineFor; the tests stay as they are.
#pragma once

#include <memory>

#include "core/Circulation.h"
#include "core/Reservations.h"
#include "engines/sqlite/SqliteLibrary.h"
#include "support/TestDesk.h"

inline QString testEngine() { return qEnvironmentVariable("KIVO_TEST_ENGINE", QStringLiteral("sqlite")); }

// The library of a test desk through the chosen engine.
inline std::unique_ptr<core::Library> engineFor(TestDesk& t) {
    if (testEngine() == QLatin1String("sqlite")) return std::make_unique<engines::sqlite::SqliteLibrary>(t.desk->dm);
    qFatal("no such library engine: %s", qPrintable(testEngine()));
}

// Core's services of a test desk over the chosen engine, with the desk's
// run-time settings and clock.
struct CoreDesk {
    explicit CoreDesk(TestDesk& desk)
        : library(engineFor(desk)),
          circulation(*library, desk.desk->settings, desk.desk->clock),
          reservations(*library, desk.desk->settings, desk.desk->clock) {}

    std::unique_ptr<core::Library> library;
    core::Circulation circulation;
    core::Reservations reservations;
};
