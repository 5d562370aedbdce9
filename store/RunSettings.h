// Values loaded at start-up and held for the whole run.
#pragma once

#include <QString>

struct RunSettings {
    int startupMarker = 0;     // the start-up sequence runs while this is 0
    QString workFolder;        // the process's current directory, ending in the separator
    QString dataPath;          // folder of KivoData.db3, ending in the separator
    int userScheme = 0;        // 4: operational number seito_No, 5: fixed number NAME_ID
    int isbnKeyLength = 12;    // 12 or 13
    int dbKind = 0;            // always 0, the SQLite file
    bool quitRequest = false;  // set by the data path dialog's cancel button
};
