// The work list WK01 in the workstation file.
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
