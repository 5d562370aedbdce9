// Qt's own texts in Japanese: the standard buttons, the folder chooser,
// the right-click menus of the entry boxes. The desk's texts are Japanese
// already; these come from the toolkit's translation files.
#pragma once

class QCoreApplication;

namespace translations {
// Installs the toolkit's Japanese translation (qtbase_ja) on the
// application and makes Japanese the default locale. True when the
// translation file was found and loaded.
bool loadJapanese(QCoreApplication& app);
}  // namespace translations
