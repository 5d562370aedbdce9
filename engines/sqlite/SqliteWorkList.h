// The work list WK01 of the lending in progress: a temporary table of the
// workstation connection, so that a scan costs no disk sync.
#pragma once

#include "core/WorkList.h"

class TDM;

namespace engines::sqlite {

class SqliteWorkList : public core::WorkList {
public:
    explicit SqliteWorkList(TDM& dm) : dm_(dm) {}

    void create() override;
    core::Rows rows() override;
    QList<core::PickedBook> picked() override;
    bool isEmpty() override;
    void clear() override;
    bool isPicked(qint64 bookId) override;
    void pick(const core::PickedBook& book) override;
    void unpick(qint64 bookId) override;

private:
    TDM& dm_;
};

}  // namespace engines::sqlite
