// The disk syncs of this process: every fsync and fdatasync call, counted
// by the benchmark itself. On a network share each sync is a round trip to
// the server, so the count is what a desk on a share waits for.
#pragma once

#include <cstdint>

namespace bench {

// Syncs since the process started.
std::uint64_t diskSyncs();

}  // namespace bench
