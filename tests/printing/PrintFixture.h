// A desk with its windows over a small library, and the way a test reads
// a print: press the button, and in the preview press "PDF保存" and name
// the file, as the librarian does.
#pragma once

#include <QFileDialog>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "PdfCheck.h"
#include "printing/Preview.h"
#include "support/TestDesk.h"

struct PrintFixture {
    TestDesk t{true};
    int previews = 0;   // previews opened
    int pages = 0;      // pages of the last one

    explicit PrintFixture(int scheme = 4) {
        t.openLibrary(scheme);
        t.hm().execute(QStringLiteral("UPDATE Head SET meisyou='みどり小学校図書館'"));
    }
    Desk& desk() { return *t.desk; }
    ScriptedModal& script() { return t.script; }
    QString file(const QString& name) const { return t.dir.filePath(name); }

    // Runs press (which shows a report) and saves the preview's pages to
    // file through its PDF保存 button; false when no preview opened.
    bool printToPdf(const std::function<void()>& press, const QString& pdf) {
        const int before = previews;
        script().onWindowNamed[QStringLiteral("PdfSaveDialog")] = [pdf](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            QVERIFY(dialog);
            dialog->selectFile(pdf);
            d->accept();  // QFileDialog::accept, as its save button
        };
        script().onWindowNamed[QStringLiteral("Preview")] = [this](QDialog* d) {
            auto* preview = qobject_cast<TPreview*>(d);
            QVERIFY(preview);
            ++previews;
            pages = preview->pageCount();
            preview->SavePdf->click();
        };
        press();
        // KIVO_KEEP_PDF=<folder> keeps each print for a look at its pages.
        const QString keep = qEnvironmentVariable("KIVO_KEEP_PDF");
        if (!keep.isEmpty() && QFile::exists(pdf))
            QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("%1-%2").arg(QTest::currentTestFunction(), QFileInfo(pdf).fileName())));
        return previews > before && QFile::exists(pdf);
    }

    void user(const QString& nameId, const QString& seitoNo, const QString& name) {
        t.lib().execute(QStringLiteral("INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU) VALUES (:n, :s, :m, 0)"),
                        {{QStringLiteral("n"), nameId}, {QStringLiteral("s"), seitoNo}, {QStringLiteral("m"), name}});
    }
    void book(qint64 id, const QString& title, const QString& isbn = QString(), const QVariant& ndc = QVariant()) {
        t.lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2, ISBN, NDC_ID, kashidashiF, yoyakuF) "
                                       "VALUES (:id, :t, :i, :ndc, 0, 0)"),
                        {{QStringLiteral("id"), id}, {QStringLiteral("t"), title}, {QStringLiteral("i"), isbn},
                         {QStringLiteral("ndc"), ndc}});
    }
    void reservation(qint64 bookId, int no, const QString& nameId, const QString& when, const QString& key,
                     const QString& memo = QString()) {
        t.lib().execute(QStringLiteral("INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, yoyakuDTime, ISBN_ID, Memo) "
                                       "VALUES (:b, :no, :n, :w, :k, :m)"),
                        {{QStringLiteral("b"), bookId}, {QStringLiteral("no"), no}, {QStringLiteral("n"), nameId},
                         {QStringLiteral("w"), when}, {QStringLiteral("k"), key}, {QStringLiteral("m"), memo}});
    }
};
