// Shared window pieces: the result grid's filters and footer, the cut of an
// edited cell, and message boxes that keep a long answer inside the box.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "app/Desk.h"
#include "ui/Modal.h"
#include "ui/ResultGrid.h"

namespace {

// Rows get IDs counting from 1 in the order of the names, so two names give IDs 1 and 2, and a
// null Memo. All rows share one column list through the pointer, and an empty list of names gives
// a result with columns and no rows.
core::Rows titles(const QStringList& names) {
    auto columns = QSharedPointer<const QStringList>::create(QStringList{"ID", "Title", "Memo"});
    QVector<core::Row> rows;
    for (int i = 0; i < names.size(); ++i) rows << core::Row(columns, {qint64(i + 1), names.at(i), QString()});
    return core::Rows({"ID", "Title", "Memo"}, rows);
}

ui::GridColumn column(const QString& field, const QString& caption) {
    ui::GridColumn c;
    c.field = field;
    c.caption = caption;
    return c;
}

// A shown grid with five books, in which only Memo can be edited. The edit callback captures this
// object's address, so a Grid must stay where it was built for as long as its grid can call back.
struct Grid {
    ui::ResultGrid grid;
    QStringList written;
    Grid() {
        ui::GridColumn memo = column("Memo", "メモ");
        memo.editable = true;
        memo.maxLength = 40;
        grid.setColumns({column("ID", "番号"), column("Title", "書名"), memo});
        grid.setFooterColumn(0);
        grid.setFilterRow(true);
        // Keeps each value the grid hands over, so a test can compare what would be stored with
        // what was typed.
        grid.setOnEdit([this](const core::Row&, const QString&, const QString& value) {
            written << value;
            return true;
        });
        grid.setRows(titles({"こころ", "坊っちゃん", "こころ 下", "吾輩は猫である", "三四郎"}));
        grid.resize(600, 300);
        // Without this, isVisible() would be false for every child, and the checks on the clear
        // button could not tell its states apart.
        grid.show();
    }
    QPushButton* clearButton() { return grid.findChild<QPushButton*>("clearFilters"); }
};

}  // namespace

class tst_ui : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, so every widget is built with the font already
    // applied.
    void initTestCase() { Desk::applyFont(); }
    void activeFilterIsSeenAndCounted();
    void editedCellCutWithoutSplittingACharacter_data();
    void editedCellCutWithoutSplittingACharacter();
    void longAnswerStaysInsideTheBox();
    void enterOnACarefulQuestionMeansNo_data();
    void enterOnACarefulQuestionMeansNo();
};

// The steps build on one another: filter, reload under the filter, clear by button, then filter
// another column and clear by call. No event loop runs between a change and its check, so the grid
// has to update at once.
void tst_ui::activeFilterIsSeenAndCounted() {
    Grid g;
    QLineEdit* box = g.grid.filterBox(1);
    // Taken before anything is typed, as the reference for both the unfiltered neighbour and the
    // cleared box.
    const QColor plain = box->palette().color(QPalette::Base);
    QCOMPARE(g.grid.footerText(), QStringLiteral("5"));
    QVERIFY(!g.clearButton()->isVisible());

    box->setText(QStringLiteral("こころ"));
    // The rows shown and the rows read; the box stands out.
    QCOMPARE(g.grid.footerText(), QStringLiteral("2 / 5件"));
    QCOMPARE(box->palette().color(QPalette::Base), ui::ResultGrid::activeFilterColour());
    // If the two colours were equal, the comparison above would pass without the box having
    // changed.
    QVERIFY(plain != ui::ResultGrid::activeFilterColour());
    QCOMPARE(g.grid.filterBox(0)->palette().color(QPalette::Base), plain);
    QVERIFY(g.clearButton()->isVisible());

    // Read again with the filter holding: still counted against the new rows.
    g.grid.setRows(titles({"こころ", "三四郎"}));
    QCOMPARE(g.grid.footerText(), QStringLiteral("1 / 2件"));

    g.clearButton()->click();
    QCOMPARE(box->text(), QString());
    QCOMPARE(g.grid.footerText(), QStringLiteral("2"));
    QVERIFY(g.grid.isRowShown(0) && g.grid.isRowShown(1));
    QCOMPARE(box->palette().color(QPalette::Base), plain);
    QVERIFY(!g.clearButton()->isVisible());

    // The IDs are now 1 and 2, so 9 matches nothing and the footer still has to show the total
    // beside the zero.
    QTest::keyClicks(g.grid.filterBox(0), QStringLiteral("9"));
    QCOMPARE(g.grid.footerText(), QStringLiteral("0 / 2件"));
    g.grid.clearFilters();
    QCOMPARE(g.grid.footerText(), QStringLiteral("2"));
}

void tst_ui::editedCellCutWithoutSplittingACharacter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Each あ is one UTF-16 unit, so this string leaves room for exactly one more under the limit
    // of 40.
    const QString a39(39, QChar(0x3042));  // 39 × あ
    const QString yoshi = QString::fromUtf8("𠮷");
    const QString emoji = QString::fromUtf8("📚");
    // The last character takes two units: 39 + 2 = 41, and a cut at 40 would fall between its
    // halves. The whole character goes, leaving 39.
    QTest::newRow("character outside the BMP at 40") << a39 + yoshi + "x" << a39;
    QTest::newRow("emoji at 40") << a39 + emoji << a39;
    // Here 38 + 2 = 40, so the pair just fits and only xyz is dropped.
    QTest::newRow("emoji at 39 fits") << a39.left(38) + emoji + "xyz" << a39.left(38) + emoji;
    QTest::newRow("40 plain") << a39 + "いう" << a39 + "い";
}

void tst_ui::editedCellCutWithoutSplittingACharacter() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Grid g;
    ui::ResultModel* m = g.grid.model();
    // Column 2 is Memo. The edit must succeed even when the text is too long: it is shortened, not
    // refused.
    QVERIFY(m->setData(m->index(0, 2), typed, Qt::EditRole));
    // Comparing the whole list also proves that the callback ran exactly once.
    QCOMPARE(g.written, QStringList{stored});
    QCOMPARE(g.grid.displayText(0, 2), stored);
    // What reaches the database has no lone half of a pair ("?").
    QCOMPARE(QString::fromUtf8(stored.toUtf8()), stored);
}

void tst_ui::longAnswerStaysInsideTheBox() {
    // The loan check's answer with a long title.
    const QString answer = QStringLiteral("この本の書名は  ") + QString(60, QChar(0x66F8)) +
                           QStringLiteral("  で、 10101青木 さんに貸出中です。");
    ui::Modal modal;
    bool seen = false;
    int boxWidth = 0, screenWidth = 0, labelRight = 0, labelHeight = 0, neededHeight = 0, lineHeight = 0;
    bool wraps = false;
    // Queued before info() because that call holds this function until the box closes; the timer
    // fires inside the box's own event loop. The measurements are copied out for checking
    // afterwards.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(ui::windowOnTop());
        if (!box) return;
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
            seen = true;
            boxWidth = box->width();
            screenWidth = box->screen()->availableGeometry().width();
            // The label's last pixel in the box's coordinates: a label 200 wide starting at 50
            // ends at 249.
            labelRight = label->mapTo(box, QPoint(label->width() - 1, 0)).x();
            labelHeight = label->height();
            neededHeight = label->heightForWidth(label->width());
            lineHeight = label->fontMetrics().height();
            wraps = label->wordWrap();
        }
        // Outside the label check, so the box closes and the test goes on to fail at seen even if
        // no label was found.
        box->accept();
    });
    modal.info(nullptr, answer);
    QVERIFY(seen);
    QVERIFY2(boxWidth <= screenWidth, qPrintable(QString::number(boxWidth)));
    // The whole sentence lies inside the box: the label ends before its
    // right edge and is tall enough for the wrapped lines.
    QVERIFY2(labelRight < boxWidth, qPrintable(QStringLiteral("%1 / %2").arg(labelRight).arg(boxWidth)));
    QVERIFY(wraps);
    QVERIFY(labelHeight >= neededHeight);
    // More than one and a half lines means the text really wrapped: with a line height of 20, one
    // line of 20 fails and two of 40 pass.
    QVERIFY(labelHeight > lineHeight * 3 / 2);
}

// A question whose はい would do something hard to undo (a new library, a
// loan already overdue) answers いいえ to an Enter meant for something else;
// an ordinary question keeps はい as its default.
void tst_ui::enterOnACarefulQuestionMeansNo_data() {
    QTest::addColumn<bool>("careful");
    QTest::addColumn<QString>("defaultCaption");
    QTest::addColumn<bool>("answer");
    // The caption includes the & of the shortcut, because text() returns it unchanged.
    QTest::newRow("careful") << true << QStringLiteral("いいえ(&N)") << false;
    QTest::newRow("ordinary") << false << QStringLiteral("はい(&Y)") << true;
}

void tst_ui::enterOnACarefulQuestionMeansNo() {
    QFETCH(bool, careful);
    QFETCH(QString, defaultCaption);
    QFETCH(bool, answer);
    ui::Modal modal;
    QString seenDefault;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(ui::windowOnTop());
        if (!box) return;
        // Read before the key press, which closes the box. With no default button the string stays
        // empty and the comparison fails.
        if (box->defaultButton()) seenDefault = box->defaultButton()->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    const QString q = QStringLiteral("この場所に新しい図書データを作成しますか？");
    // Both calls put the same question, so only the choice of method can change what Enter
    // answers.
    const bool yes = careful ? modal.askDefaultNo(nullptr, q, ui::MsgKind::Warning) : modal.ask(nullptr, q);
    QCOMPARE(seenDefault, defaultCaption);
    QCOMPARE(yes, answer);
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_ui)
#include "tst_ui.moc"
