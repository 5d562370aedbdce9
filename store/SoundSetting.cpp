/*
 * Stores the sound switch inverted, so a missing row or NULL reads as on.
 */
#include "store/SoundSetting.h"

#include "store/Sql.h"

namespace SoundSetting {

bool read(store::Connection& hm) {
    const store::Rows r = hm.query(QStringLiteral("SELECT P4 FROM Regist WHERE ID=50"));
    return r.isEmpty() || r.first().integer(0) != 1;
}

void write(store::Connection& hm, bool on) {
    // The insert creates row 50 if absent, since the update alone would then change nothing.
    hm.execute(QStringLiteral("INSERT OR IGNORE INTO Regist (ID) VALUES (50);"
                              "UPDATE Regist SET P4=:P4 WHERE ID=50"),
               {{QStringLiteral("P4"), qint64(on ? 0 : 1)}});
}

}  // namespace SoundSetting
