/*
 * Turns the settings into a server address, opens a short-lived connection with tight timeouts,
 * and reports whether the server answered and which library tables it lacks.
 */
#include "engines/postgres/PgProbe.h"

#include "engines/postgres/PgConnection.h"
#include "engines/postgres/PgSchema.h"

namespace engines::postgres {

core::ServerProbe probe(const core::ServerSettings& s, const QString& workFolder) {
    core::ServerProbe out;
    ServerAddress a;
    a.host = s.host;
    a.port = s.port;
    a.database = s.database;
    a.user = s.user;
    a.verifyServer = s.verifyServer;
    a.caFile = s.caFile;
    applyWorkFolderPassFile(a, workFolder);
    Timeouts t;
    t.connectSeconds = 5;
    t.statementMs = 10000;
    try {
        Connection c(a, t);
        c.open();
        // Set before the table look-up, so a failure there leaves answered true beside the
        // message.
        out.answered = true;
        out.missingTables = schema::missingTables(c);
        out.holdsNoTables = out.missingTables.size() == schema::tables().size();
    } catch (const core::LibraryError& e) {
        out.message = e.message();
    }
    return out;
}

}  // namespace engines::postgres
