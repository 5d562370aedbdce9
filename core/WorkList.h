// The work list WK01 of the lending in progress, in the workstation file.
#pragma once

#include "core/Records.h"

namespace core {

class WorkList {
public:
    virtual ~WorkList() = default;
    virtual void create() = 0;  // dropped and created empty
    virtual Rows rows() = 0;    // BOOK_ID, syomei by BOOK_ID, for the grid
    virtual QList<PickedBook> picked() = 0;  // the same, as values
    virtual bool isEmpty() = 0;
    virtual void clear() = 0;
    virtual bool isPicked(qint64 bookId) = 0;
    virtual void pick(const PickedBook& book) = 0;
    virtual void unpick(qint64 bookId) = 0;
};

}  // namespace core
