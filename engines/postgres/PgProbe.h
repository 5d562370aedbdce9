// The connection test of the settings window: connects as the desk would
// (the working folder's password file rule included) and looks for the
// library's tables; never throws.
#pragma once

#include "core/ServerSettings.h"

namespace engines::postgres {

core::ServerProbe probe(const core::ServerSettings& settings, const QString& workFolder);

}  // namespace engines::postgres
