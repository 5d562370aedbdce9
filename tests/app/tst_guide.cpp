// The desk guide: built into a PDF beside the program with every section
// and its faces embedded, and opened by 貸出・返却と予約について from the
// installed file (no network needed) unless a web address is set.
#include <QtTest>

#include <QProcess>

#include "ui/Controls.h"
#include "circulation/U_Fgyoumu1.h"
#include "store/DeskAddresses.h"
#include "support/TestDesk.h"

namespace {
// The build puts the guide beside kivodesk, one folder above the tests.
QString builtGuide() {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absoluteFilePath(DeskAddresses::guideFileName());
}

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Text as read back from the PDF: a few ideographs come back as their
// radical forms (the face shares the glyph), which NFKC folds back.
QString withoutSpaces(QString s) {
    s = s.normalized(QString::NormalizationForm_KC);
    s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
    return s;
}
}  // namespace

class tst_guide : public QObject {
    Q_OBJECT
private slots:
    void guideHasEverySection_data();
    void guideHasEverySection();
    void guideFontsAreEmbedded();
    void panel12OpensTheGuide_data();
    void panel12OpensTheGuide();
};

void tst_guide::guideHasEverySection_data() {
    QTest::addColumn<QString>("text");
    // What the counter needs, in the order of the day.
    for (const char* heading : {"貸出・返却と予約について", "デスクの起動", "貸出（バーコードリーダーで）",
                                "貸出できないとき（メッセージと対処）", "返却と貸出取消", "貸出中かどうかの確認",
                                "予約と予約のお知らせ", "日報と制御バーコード", "蔵書点検", "初期設定画面", "困ったとき"})
        QTest::newRow(heading) << QString::fromUtf8(heading);
    // Messages as the desk words them, and the five control codes.
    for (const char* text : {"現在貸出処理を行っていますので、他の処理を行うことは出来ません。", "予約が完了しました。",
                             "貸出中の図書ではありません。確認してみてください。", "ACTION", "CANCEL", "RETURN", "LENDING",
                             "RENEW", "この本は「不明図書」です。"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

void tst_guide::guideHasEverySection() {
    QFETCH(QString, text);
    QVERIFY2(QFile::exists(builtGuide()), qPrintable(builtGuide()));
    static const QString pdfText = withoutSpaces(run(QStringLiteral("pdftotext"), {builtGuide(), QStringLiteral("-")}));
    QVERIFY(!pdfText.isEmpty());
    QVERIFY2(pdfText.contains(withoutSpaces(text)), qPrintable(text));
}

void tst_guide::guideFontsAreEmbedded() {
    const QString out = run(QStringLiteral("pdffonts"), {builtGuide()});
    QStringList rows = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(rows.size() > 2, qPrintable(out));
    const QStringList header = rows.takeFirst().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    rows.removeFirst();  // the dashes
    // Columns: name type [encoding words] emb sub uni object ID; emb is
    // the fifth word from the end.
    QVERIFY(header.contains(QStringLiteral("emb")));
    bool japanese = false;
    for (const QString& row : rows) {
        const QStringList w = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY2(w.size() >= 6 && w.at(w.size() - 5) == QStringLiteral("yes"), qPrintable(row));
        japanese = japanese || row.contains(QStringLiteral("IPAex"));
    }
    QVERIFY2(japanese, qPrintable(out));
}

void tst_guide::panel12OpensTheGuide_data() {
    QTest::addColumn<QString>("webAddress");
    QTest::newRow("installed guide, offline") << QString();
    QTest::newRow("web address of the settings") << QStringLiteral("https://library.example/guide.pdf");
}

void tst_guide::panel12OpensTheGuide() {
    QFETCH(QString, webAddress);
    TestDesk t(true);
    t.openLibrary();
    if (!webAddress.isEmpty()) DeskAddresses::setGuideAddress(t.hm(), webAddress);
    TFgyoumu1& w = *t.desk->fgyoumu1;
    QCOMPARE(w.guideFile, DeskAddresses::installedGuideFile());
    w.guideFile = builtGuide();
    QList<QUrl> opened;
    w.openUrl = [&](const QUrl& u) {
        opened << u;
        return true;
    };
    QTest::mouseClick(w.Panel12, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    if (webAddress.isEmpty()) {
        QVERIFY(opened.first().isLocalFile());
        QCOMPARE(opened.first().toLocalFile(), builtGuide());
        QVERIFY(QFile::exists(opened.first().toLocalFile()));
    } else {
        QCOMPARE(opened.first(), QUrl(webAddress));
    }
    QCOMPARE(t.script.texts(), QStringList());
}

QTEST_MAIN(tst_guide)
#include "tst_guide.moc"
