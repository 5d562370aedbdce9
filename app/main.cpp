#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/Desk.h"
#include "app/StateProbe.h"
#include "app/Translations.h"
#include "app/U_Main2.h"
#include "store/Log.h"

#ifndef KIVO_VERSION
#define KIVO_VERSION "0"
#endif

int main(int argc, char** argv) {
    // --help and --version answer and end before anything is opened, so
    // they create no file (no HM.db3, no library, no log).
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            std::printf("kivodesk %s\n", KIVO_VERSION);
            return 0;
        }
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf(
                "使い方: kivodesk [--help] [--version]\n"
                "貸出・返却（学校図書館の貸出・返却・予約）を起動します。\n"
                "作業フォルダ（今いるフォルダ）に HM.db3 と kivodesk.log を置き、\n"
                "図書データ KivoData.db3 は初期設定のデータパスから開きます。\n"
                "  --help      この説明を表示して終わります\n"
                "  --version   版を表示して終わります\n"
                "  --probe FILE  画面の状態を FILE のソケットで答えます（画面を通す試験用）\n");
            return 0;
        }
    }
    QApplication app(argc, argv);
    store::log::write(QStringLiteral("起動"), QStringLiteral("kivodesk %1 を起動しました（作業フォルダ %2）")
                                                 .arg(QStringLiteral(KIVO_VERSION), QDir::currentPath()));
    // Without the file the toolkit's own texts stay English; the desk runs.
    translations::loadJapanese(app);
    Desk::applyFont();
    Desk desk;
    desk.create();
    // A test driving the program through the display server asks here what
    // is on the screen.
    std::unique_ptr<StateProbe> probe;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--probe")); at > 0 && at + 1 < args.size())
        probe = std::make_unique<StateProbe>(desk, args.at(at + 1));
    desk.main->show();
    return app.exec();
}
