// Where a library on a database server is, as the settings record keeps
// it (Head.HostName, portNo, DataBaseName, UserName; never a password),
// and what a connection test found there.
#pragma once

#include <QString>
#include <QStringList>

namespace core {

struct ServerSettings {
    QString host;  // a host name, an address, or the folder of a local socket
    int port = 0;  // 0: the server's default
    QString database;
    QString user;
    // Over TCP: the server's certificate verified against caFile ("暗号化"
    // 検証する, the default) or not (しない).
    bool verifyServer = true;
    QString caFile;
};

struct ServerProbe {
    bool answered = false;      // the server accepted the connection
    QString message;            // the server's text when it did not
    QStringList missingTables;  // the library's tables it does not hold
    bool holdsNoTables = false; // none of the library's tables is there
};

}  // namespace core
