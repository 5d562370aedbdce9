// Values loaded at start-up and held for the whole run.
#pragma once

#include <QString>

// How the desk numbers its users, as the shared option Reg row 1 N1 stores
// it: by the operational number seito_No (4) or by the fixed number
// NAME_ID (5).
enum class UserScheme { None = 0, OperationalNumber = 4, FixedNumber = 5 };

inline UserScheme userSchemeOf(int stored) {
    switch (stored) {
    case int(UserScheme::OperationalNumber): return UserScheme::OperationalNumber;
    case int(UserScheme::FixedNumber): return UserScheme::FixedNumber;
    default: return UserScheme::None;
    }
}

struct RunSettings {
    int startupMarker = 0;     // the start-up sequence runs while this is 0
    QString workFolder;        // the process's current directory, ending in the separator
    QString dataPath;          // folder of KivoData.db3, ending in the separator
    int userScheme = 0;        // as stored; read it through scheme()
    int isbnKeyLength = 12;    // 12 or 13
    int dbKind = 0;            // Head.PM2 as applied: ServerKind (3) a PostgreSQL server, 0 the SQLite file
    static constexpr int ServerKind = 3;
    bool onServer() const { return dbKind == ServerKind; }
    bool quitRequest = false;  // set by the data path dialog's cancel button

    UserScheme scheme() const { return userSchemeOf(userScheme); }
};
