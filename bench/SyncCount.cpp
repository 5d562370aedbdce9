#include "SyncCount.h"

#include <dlfcn.h>

#include <atomic>

// The executable defines fsync and fdatasync, so the calls of the SQLite
// library (and of anything else in the process) come here first and are
// passed on to the C library's own functions.

namespace {

std::atomic<std::uint64_t> syncs{0};

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    using Fn = int (*)(int);
    static const Fn real = next<Fn>("fsync");
    ++syncs;
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    using Fn = int (*)(int);
    static const Fn real = next<Fn>("fdatasync");
    ++syncs;
    return real(fd);
}

namespace bench {

std::uint64_t diskSyncs() { return syncs.load(); }

}  // namespace bench
