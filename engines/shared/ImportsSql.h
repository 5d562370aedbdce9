// The import group (core/Imports.h) written once over engines::Db for the
// file and the server: the accepted rows in multi-row INSERTs and one
// UPDATE per existing row, the codes made, the roster table Meibo
// (engines/shared/ImportSchema.h) kept beside Name.
#pragma once

#include "core/Imports.h"

namespace engines {

class Db;

class ImportsSql : public core::Imports {
public:
    explicit ImportsSql(Db& db) : db_(db) {}

    QSet<QString> bookNumbers() override;
    QSet<QString> fixedNumbers() override;
    QSet<QString> presentUsers() override;
    QHash<QString, QString> seitoNumbers() override;
    core::ImportWrite write(core::import::Kind kind, const QVector<core::import::Row>& rows, bool newYear,
                            const QSet<QString>& inRoster, const QDate& day,
                            const std::function<void(int, int)>& progress = {}) override;
    QVector<core::Leaver> leaversHolding() override;
    bool hasLeft(const QString& nameId) override;
    bool hasLeftBySeitoNumber(qint64 number) override;
    QVector<core::CardUser> cards(const core::CardChoice& choice) override;
    QVector<core::BookLabel> labels(const core::LabelChoice& choice) override;

private:
    Db& db_;
};

}  // namespace engines
