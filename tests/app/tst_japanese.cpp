// The toolkit's own texts in Japanese: standard buttons, the folder
// chooser, the entry boxes' right-click menu; and the desk's own captions
// that used to be English.
#include <QtTest>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "app/Translations.h"
#include "circulation/U_Name_Search.h"
#include "support/TestDesk.h"
#include "ui/ResultGrid.h"

// Slots run in the order they are declared, and the translations loaded first stay in place for
// all the later ones.
class tst_japanese : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void standardButtons();
    void entryBoxMenu();
    void folderChooser();
    void nameSearchCaptions();
};

// Qt Test calls this before the other slots and runs none of them if it fails, so no caption is
// judged without the Japanese texts loaded.
void tst_japanese::initTestCase() {
    Desk::applyFont();
    QVERIFY(translations::loadJapanese(*QCoreApplication::instance()));
}

void tst_japanese::standardButtons() {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    QVERIFY(!box.button(QDialogButtonBox::Close)->text().contains("Close"));
}

void tst_japanese::entryBoxMenu() {
    QLineEdit edit;
    // The caller owns this menu. Declared after edit, it is destroyed first, while the box its
    // actions work on still exists.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    // An empty list would pass every check for absent English below.
    QVERIFY(!texts.isEmpty());
    for (const char* english : {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"})
        QVERIFY2(!texts.join('|').contains(english), qPrintable(texts.join('|')));
    // Matched as a part of the text, since an entry can also carry a mnemonic or its shortcut.
    QVERIFY2(texts.join('|').contains(QStringLiteral("元に戻す")), qPrintable(texts.join('|')));
}

void tst_japanese::folderChooser() {
    // The chooser the desk shows where the platform has none of its own.
    QFileDialog dialog(nullptr, QStringLiteral("KivoBookフォルダの選択"), QDir::rootPath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // A native chooser would have no Qt labels or buttons for findChildren to collect.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Must come before the collecting: isVisible is false for every child until the dialog is
    // shown.
    dialog.show();
    QStringList shown;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) shown << l->text();
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty()) shown << b->text();
    const QString all = shown.join('|');
    for (const char* english : {"Look in", "Choose", "Cancel", "Directory:", "Files of type"})
        QVERIFY2(!all.contains(english), qPrintable(all));
    // Also proves that the collecting found something, as an empty text contains no English
    // either.
    QVERIFY2(all.contains(QStringLiteral("キャンセル")), qPrintable(all));
    dialog.hide();
}

void tst_japanese::nameSearchCaptions() {
    TestDesk t(true);
    auto* grid = t.desk->nameSearch->findChild<ui::ResultGrid*>();
    QVERIFY(grid);
    QStringList captions;
    for (int i = 0; i < grid->columnCount(); ++i) captions << grid->column(i).caption;
    // Compares number, order and wording, so an added or moved column fails too.
    QCOMPARE(captions, (QStringList{"利用者番号", "氏名", "所属", "生徒番号", "電話"}));
}

QTEST_MAIN(tst_japanese)
#include "tst_japanese.moc"
