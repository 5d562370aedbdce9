#include "printing/ControlSheet.h"

namespace printing {

using report::Face;

report::Report controlSheet() {
    report::Report r;
    r.title = QStringLiteral("制御バーコード");
    r.marginsMm = QMarginsF(10, 10, 10, 10);
    report::Band page;
    page.heightMm = 277;
    // Bars and the code word under them make a symbol about 20 mm high.
    const double bars = 15.5;
    auto caption = [&](double x, double y, const QString& word, const QString& reading) {
        page.text(x, y, 90, 22, word + QLatin1Char('\n') + reading, Face::Meiryo, 20);
    };
    auto code = [&](double x, double y, const QString& word) {
        page.barcode(x, y, word, ControlModuleMm, bars, 9);
    };

    page.text(10, 18, 170, 12, QStringLiteral("画面切替(がめんきりかえ)"), Face::Meiryo, 26);
    page.rect(10, 38, 170, 63, 0.8, QColor(0, 0, 255));
    caption(16, 45, QStringLiteral("貸出画面"), QStringLiteral("(かしだしがめん)"));
    code(16, 72, QStringLiteral("LENDING"));
    caption(112, 42, QStringLiteral("返却画面"), QStringLiteral("(へんきゃくがめん)"));
    code(113, 72, QStringLiteral("RETURN"));

    page.text(10, 166, 170, 12, QStringLiteral("貸出処理(かしだししょり)"), Face::Meiryo, 26);
    page.rect(10, 182, 170, 63, 0.8, QColor(255, 0, 0));
    caption(16, 189, QStringLiteral("貸出"), QStringLiteral("(かしだし)"));
    code(18, 215, QStringLiteral("ACTION"));
    caption(109, 189, QStringLiteral("取消"), QStringLiteral("(とりけし)"));
    code(112, 215, QStringLiteral("CANCEL"));

    // 延長: the next book is renewed. Below the lending codes, caption and
    // code side by side in a frame of its own, within the page.
    page.rect(10, 249, 170, 27, 0.8, QColor(0, 128, 0));
    caption(16, 252, QStringLiteral("延長"), QStringLiteral("(えんちょう)"));
    code(113, 253, QStringLiteral("RENEW"));

    r.reportTitle = page;
    return r;
}

}  // namespace printing
