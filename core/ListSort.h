// The column-title sort of the reservation list. A click on a title cycles
// that column through ascending and descending order and then back to
// reservation time; the setting is applied to the rows after they are
// read, on top of the query's own ORDER BY, and stays in force for the
// list of both reservation tabs until the next title click.
#pragma once

#include <QString>

#include "core/Rows.h"

namespace core {

class ListSort {
public:
    // The field of the calculated user-number column, sortable like a field.
    static const QString UserNumberField;

    // The setting, such as "syomei2 DESC"; empty sorts nothing.
    const QString& setting() const { return setting_; }

    // A click on the title of the column showing field.
    void titleClicked(const QString& field);

    // The rows in the order of the setting; rows that compare equal keep
    // the order the query gave them. userScheme decides the calculated
    // user number.
    core::Rows apply(const core::Rows& rows, int userScheme) const;

private:
    QString setting_;
};

}  // namespace core
