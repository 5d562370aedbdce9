// Turns the desk guide (Markdown) into the PDF that the circulation
// window opens (貸出・返却と予約について), with the desk's own means: the
// text laid out by QTextDocument and written by QPdfWriter, the Japanese
// faces embedded, so the guide reads the same on any desk, offline.
//
//     make_guide <guide.md> <guide.pdf>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cstdio>

namespace {

QFont face(const QStringList& families, double pointSize) {
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(pointSize);
    return f;
}

// Headings in the Gothic face and navy, with room above; the body in the
// Gothic face too, which reads better on screen than Mincho.
void styleHeadings(QTextDocument& doc, const QStringList& gothic) {
    QTextCursor c(&doc);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level == 0) continue;
        c.setPosition(b.position());
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat cf;
        cf.setFontFamilies(gothic);
        cf.setFontWeight(QFont::Bold);
        cf.setForeground(QColor(0, 0, 128));
        cf.setFontPointSize(level == 1 ? 20 : level == 2 ? 14 : 11.5);
        c.mergeCharFormat(cf);
        QTextBlockFormat bf;
        bf.setTopMargin(level == 1 ? 0 : level == 2 ? 16 : 8);
        bf.setBottomMargin(6);
        if (level == 2) bf.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        c.mergeBlockFormat(bf);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A build step: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_guide <guide.md> <guide.pdf>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_guide: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString markdown = QString::fromUtf8(in.readAll());

    const QStringList gothic{QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP")};
    if (!QFontDatabase::families().contains(QStringLiteral("IPAexGothic")))
        std::fprintf(stderr, "make_guide: IPAexGothic is not installed (fonts-ipaexfont); using a fallback face\n");

    QTextDocument doc;
    doc.setDefaultFont(face(gothic, 10.5));
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    styleHeadings(doc, gothic);
    // Table cells a little apart from their frames.
    for (QTextFrame* f : doc.rootFrame()->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(f)) {
            QTextTableFormat tf = t->format();
            tf.setCellPadding(4);
            tf.setCellSpacing(0);
            tf.setBorder(1);
            tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            tf.setBorderBrush(QColor(0x80, 0x80, 0x80));
            tf.setBorderCollapse(true);
            tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            t->setFormat(tf);
        }
    }

    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setTitle(QStringLiteral("貸出・返却と予約について"));
    pdf.setCreator(QStringLiteral("kivodesk"));
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 16, 18, 16),
                                  QPageLayout::Millimeter));
    // print() paginates onto the writer's pages and numbers them.
    doc.print(&pdf);
    return 0;
}
