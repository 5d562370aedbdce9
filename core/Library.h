// The library as the desk sees it, whatever holds it (the SQLite file, a
// PostgreSQL server): one object per desk, made by the composition root
// with the engine the settings record names, giving the desk's operations
// grouped by record kind. No engine type, no SQL text and no connection
// appears here; a failure reaches core as core::LibraryError.
#pragma once

namespace core {

class Statistics;

class Library {
public:
    virtual ~Library() = default;
    // Each group of operations is added here as `virtual Group& group() = 0;`
    // with its interface in a header of its own under core/.

    // The school year's figures (貸出統計): core/Statistics.h.
    virtual Statistics& statistics() = 0;
};

}  // namespace core
