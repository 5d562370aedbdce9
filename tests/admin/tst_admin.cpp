// The initial settings window and the data path dialog.
#include <QtTest>
#include <QComboBox>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>

#include "admin/DatabaseChoice.h"
#include "admin/U_Head1.h"
#include "admin/U_SetPathName.h"
#include "store/AccessCodes.h"
#include "support/Layout.h"
#include "ui/ExportGridToExcel.h"
#include "support/TestDesk.h"

namespace {

// Drives the settings window and the data path dialog as a user would, then reads back what they
// stored in the Head record of the workstation database and the Reg rows of the library. Each test
// builds its own desk with known values, so no state passes between tests. The windows are modal:
// a callback registered under the window's name acts on it while exec is running, and checks after
// exec see the stored result. Messages collect in the script, and answers to its questions must be
// queued before the step that asks. A failed check inside a callback leaves only that callback,
// not the test.
struct AdminDesk : TestDesk {
    AdminDesk() : TestDesk(true) {
        openLibrary();
        // The desk's code 0123, kept as the schema step keeps it: its slow hash.
        hm().execute(QStringLiteral("UPDATE Head SET meisyou='テスト', nendo=2025, PM1=14, kashisuu=5, PM4=1, PM5=:pm5, "
                                    "PathName3='user', PathName4='secret'"),
                     {{QStringLiteral("pm5"), AccessCodes::deskCodeValue(QStringLiteral("0123"))}});
        // The embargo is 7 here but PM4 in Head is 1, so a test can tell which of the two copies
        // the window shows.
        lib().execute(QStringLiteral("UPDATE Reg SET N1=7 WHERE ID=2"));
    }
    THead1& head1() { return *desk->head1; }
    // Looks the control up by objectName and type. Callers use the pointer unchecked, so the name
    // must be that of an existing line edit of the window.
    QLineEdit* edit(QDialog* w, const char* name) { return w->findChild<QLineEdit*>(QLatin1String(name)); }
    void click(QDialog* w, const char* name) { w->findChild<QPushButton*>(QLatin1String(name))->click(); }
    // Opens the settings window the way the main window does and drives it.
    int openHead1(const std::function<void(QDialog*)>& drive) {
        // Registered before exec, since exec returns only once the window is closed. A later call
        // replaces the callback, which lets one test open the window several times with different
        // steps.
        script.onWindowNamed[QStringLiteral("Head1")] = drive;
        return desk->modal.exec(desk->head1.get());
    }
    // A column name cannot be a bound parameter, so it is put into the SQL text; pass literals
    // only. There is no WHERE because the tests treat Head as a table of one record.
    QVariant head(const char* column) {
        return hm().scalar(QStringLiteral("SELECT %1 FROM Head").arg(QLatin1String(column)));
    }
};

}  // namespace

class tst_admin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Desk::applyFont(); }
    void settingsWindowLoadsRecord();
    void enterMovesOnAndLeavingChecks();
    void accessCodeCheck_data();
    void accessCodeCheck();
    void dataPathCheck_data();
    void dataPathCheck();
    void closeStoresEverything();
    void noToNewFolderKeepsWindowOpen();
    void notANumberIsRefused();
    void folderChooser();
    void closeBoxRunsTheCloseSteps();
    void untouchedWindowChangesNothing_data();
    void untouchedWindowChangesNothing();
    void organisationName();
    void negativeCountsRefused_data();
    void negativeCountsRefused();
    void dataPathDialogCreatesLevels_data();
    void dataPathDialogCreatesLevels();
    void dataPathDialogCancel();
    void renewalLimit();
    void databaseKindKeepsTheWindowFitted();
    void serverFieldsReadWhole();
    void overdueRenewal();
    void exportFolder();
};

// The seeded numbers 2025, 14, 5 and 7 all differ, so two fields bound to each other's column
// would be noticed.
void tst_admin::settingsWindowLoadsRecord() {
    AdminDesk t;
    t.openHead1([&](QDialog* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("初期設定"));
        QCOMPARE(t.edit(w, "RDBEdit3")->text(), QStringLiteral("テスト"));
        QCOMPARE(w->findChild<QLabel*>("Label19")->text(), QStringLiteral("学校名・図書館名"));
        QCOMPARE(t.edit(w, "RDBEdit1")->text(), QStringLiteral("2025"));
        QCOMPARE(t.edit(w, "RDBEdit9")->text(), QStringLiteral("14"));
        QCOMPARE(t.edit(w, "RDBEdit11")->text(), QStringLiteral("5"));
        // The embargo in force is the library's, not this desk's copy.
        QCOMPARE(t.edit(w, "RDBEdit2")->text(), QStringLiteral("7"));
        QVERIFY(t.head1().Panel2->isVisible());
        // The stored code is a slow hash: never shown, the field starts empty.
        QCOMPARE(t.edit(w, "RDBEdit7")->text(), QString());
        QCOMPARE(t.edit(w, "RDBEdit7")->echoMode(), QLineEdit::Password);
        QCOMPARE(t.edit(w, "RDBEdit8")->text(), t.dataFolder());
        QCOMPARE(t.edit(w, "DBEdit1")->text(), QStringLiteral("user"));
        // The MARC password is neither shown nor kept; the box is masked.
        QCOMPARE(t.edit(w, "DBEdit2")->text(), QString());
        QCOMPARE(t.edit(w, "DBEdit2")->echoMode(), QLineEdit::Password);
        // Qt::ClickFocus means Tab does not stop in the MARC user field; the user reaches it with
        // the mouse.
        QCOMPARE(t.edit(w, "DBEdit1")->focusPolicy(), Qt::ClickFocus);
        for (const char* name : {"RDBEdit9", "RDBEdit11", "RDBEdit2", "RDBEdit7"})
            QCOMPARE(t.edit(w, name)->maxLength(), 4);
        QCOMPARE(t.head1().Label4->text(),
                 QStringLiteral("指定した場所にデータフォルダがない場合は、\n新規にデータフォルダが作成されます。"));
        QCOMPARE(t.head1().Label1->text(),
                 QStringLiteral("日書連MARCを使う場合は\nユーザIDとパスワードを入れてください。"));
        // The names are joined into one string so that a failure prints which controls are
        // clipped, not just that some are.
        QCOMPARE(clippedControls(w).join("; "), QString());
    });
    // Opening the window and leaving it unchanged must raise no message at all.
    QCOMPARE(t.script.texts(), QStringList());
}

void tst_admin::enterMovesOnAndLeavingChecks() {
    AdminDesk t;
    t.openHead1([&](QDialog* w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        t.edit(w, "RDBEdit1")->setFocus();
        for (const char* next : {"RDBEdit9", "RDBEdit11", "RenewalLimit", "OverdueRenewal", "RDBEdit2", "RDBEdit7"}) {
            QTest::keyClick(w->focusWidget(), Qt::Key_Return);
            QCOMPARE(w->focusWidget()->objectName(), QString::fromLatin1(next));
        }
        QVERIFY(w->isVisible());  // Enter never closes the window
        // Leaving the code field with three digits: message, cleared, back.
        t.edit(w, "RDBEdit7")->setText("123");
        QTest::keyClick(w->focusWidget(), Qt::Key_Return);
        QCOMPARE(t.script.texts(), QStringList{"空白にするか【４桁】にしてください。"});
        QCOMPARE(t.edit(w, "RDBEdit7")->text(), QString());
        QCOMPARE(w->focusWidget()->objectName(), QStringLiteral("RDBEdit7"));
        // Leaving the path field with an old data folder: message, text kept.
        t.edit(w, "RDBEdit8")->setFocus();
        t.edit(w, "RDBEdit8")->setText("/x/BOOK/");
        QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
        QCOMPARE(t.script.lastText(), QStringLiteral("このデータパス名は改訂6版用のものですので、使用できません。"));
        QCOMPARE(w->focusWidget()->objectName(), QStringLiteral("RDBEdit8"));
        QCOMPARE(t.edit(w, "RDBEdit8")->text(), QStringLiteral("/x/BOOK/"));
    });
}

void tst_admin::accessCodeCheck_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("three digits") << "123" << false;
    QTest::newRow("one digit") << "7" << false;
    QTest::newRow("empty") << "" << true;
    // Leading zeros are part of the code: read as a number, 0042 would shrink to 42 and no longer
    // have four digits.
    QTest::newRow("four digits") << "0042" << true;
    // Stored as 123, these could only be typed back as "0123".
    QTest::newRow("plus sign") << "+123" << false;
    // Four characters long, so neither the field's length limit nor a plain length check stops it;
    // the check has to look at each character.
    QTest::newRow("leading space") << " 123" << false;
    QTest::newRow("letter") << "12a4" << false;
    // Unicode counts these as decimal digits, and QChar::isDigit accepts them, so the check has to
    // ask for ASCII 0 to 9.
    QTest::newRow("full-width digits") << QStringLiteral("１２３４") << false;
}

void tst_admin::accessCodeCheck() {
    QFETCH(QString, code);
    QFETCH(bool, accepted);
    AdminDesk t;
    t.openHead1([&](QDialog* w) {
        t.edit(w, "RDBEdit7")->setText(code);
        // The check is called directly, so these rows do not depend on the window being active or
        // on focus moves.
        t.head1().RDBEdit7Exit();
        QCOMPARE(t.script.texts(), accepted ? QStringList() : QStringList{"空白にするか【４桁】にしてください。"});
        QCOMPARE(t.edit(w, "RDBEdit7")->text(), accepted ? code : QString());
        // Closing stores what the field holds then.
        t.click(w, "Button2");
    });
    // A refused or empty field keeps the stored code; a typed one replaces
    // it, kept only as its slow hash (never the code itself).
    const bool replaced = accepted && !code.isEmpty();
    QVERIFY(AccessCodes::isDeskCode(t.hm(), replaced ? code : QStringLiteral("0123")));
    // For 0042 the new code must match and 0123 must not. For the refused 123 nothing was
    // replaced, so 0123 must still match and 0042 must not.
    QVERIFY(!AccessCodes::isDeskCode(t.hm(), replaced ? QStringLiteral("0123") : QStringLiteral("0042")));
    QCOMPARE(t.hm().scalar("SELECT typeof(PM5) FROM Head").toString(), QStringLiteral("text"));
    QVERIFY(t.head("PM5").toString().startsWith(QStringLiteral("$argon2")));
    // Looks for both codes as text and as numbers, since a code converted to an integer would be
    // stored as 123 or 42 without its zeros.
    QCOMPARE(t.hm().scalar("SELECT COUNT(*) FROM Head WHERE PM5 IN ('0123', 123, '0042', 42)").toInt(), 0);
}

void tst_admin::dataPathCheck_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("refused");
    QTest::newRow("old data folder") << "/x/BOOK/" << true;
    QTest::newRow("lower case, longer name") << "/x/book2/" << true;
    // A backslash has to count as a folder separator too, whatever platform the test runs on.
    QTest::newRow("backslash form") << "D:\\Book\\" << true;
    // Contains "Book" but does not begin with it: the match is anchored at the start of a folder
    // name, otherwise this ordinary folder would be refused.
    QTest::newRow("KivoBook") << "/x/KivoBook/" << false;
}

void tst_admin::dataPathCheck() {
    QFETCH(QString, path);
    QFETCH(bool, refused);
    AdminDesk t;
    t.openHead1([&](QDialog* w) {
        t.edit(w, "RDBEdit8")->setText(path);
        t.head1().RDBEdit8Exit();
        QCOMPARE(t.script.texts(),
                 refused ? QStringList{"このデータパス名は改訂6版用のものですので、使用できません。"} : QStringList());
        // Unlike the code field, the path field keeps refused text so that the user can correct
        // it.
        QCOMPARE(t.edit(w, "RDBEdit8")->text(), path);
        // 閉じる does not carry a refused path past the check either.
        if (refused) {
            // Drops the message of the leaving check, so the comparison below counts only what the
            // button raised.
            t.script.clear();
            t.click(w, "Button2");
            QVERIFY(w->isVisible());
            QCOMPARE(t.script.texts(), QStringList{"このデータパス名は改訂6版用のものですので、使用できません。"});
        }
    });
    // Still the library folder: neither the leaving check nor the button wrote the refused path to
    // the record.
    if (refused) QCOMPARE(t.head("PathName1").toString(), t.dataFolder());
}

void tst_admin::closeStoresEverything() {
    AdminDesk t;
    t.lib().execute("DELETE FROM Reg WHERE ID=2");  // a missing row is made
    // The library folder without its trailing separator.
    QString typed = t.dataFolder();
    // Removes the trailing separator. The path stored at closing is expected to have it again, so
    // the result equals dataFolder().
    typed.chop(1);
    const int result = t.openHead1([&](QDialog* w) {
        // With the Reg row deleted the field is empty; the 1 in Head's PM4 is not used as a
        // fallback.
        QCOMPARE(t.edit(w, "RDBEdit2")->text(), QString());
        t.edit(w, "RDBEdit1")->setText("2026");
        t.edit(w, "RDBEdit9")->setText("10");
        t.edit(w, "RDBEdit11")->setText("3");
        t.edit(w, "RDBEdit2")->setText("3");
        t.edit(w, "RDBEdit7")->setText("0456");
        t.edit(w, "RDBEdit8")->setText(typed);
        t.edit(w, "DBEdit1")->setText("marc-id");
        t.edit(w, "DBEdit2")->setText("marc-pw");
        t.click(w, "Button2");
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(t.script.texts(), QStringList());  // the library file is there: no question
    QCOMPARE(t.head("nendo").toInt(), 2026);
    QCOMPARE(t.head("PM1").toInt(), 10);
    QCOMPARE(t.head("kashisuu").toInt(), 3);
    // The embargo goes to two places at closing: the copy in Head here and the library's Reg row,
    // checked below.
    QCOMPARE(t.head("PM4").toInt(), 3);
    // The code as its slow hash only; the field does not keep it either.
    QVERIFY(AccessCodes::isDeskCode(t.hm(), "0456"));
    QVERIFY(!AccessCodes::isDeskCode(t.hm(), "0123"));
    QCOMPARE(t.hm().scalar("SELECT typeof(PM5) FROM Head").toString(), QStringLiteral("text"));
    QVERIFY(!t.head("PM5").toString().contains("0456"));
    // The window object outlives exec and is shown again later, so a code left in its field would
    // stay in memory and reappear.
    QCOMPARE(t.head1().RDBEdit7->text(), QString());
    // 0 stands for the library file; choosing a server stores 3 here.
    QCOMPARE(t.head("PM2").toInt(), 0);
    QCOMPARE(t.head("PathName1").toString(), t.dataFolder());
    QCOMPARE(t.head("PathName3").toString(), QStringLiteral("marc-id"));
    QVERIFY(t.head("PathName4").isNull());  // never kept (a clear one from before is erased)
    // The running program's path must follow the record at once, without a restart.
    QCOMPARE(t.desk->settings.dataPath, t.dataFolder());
    // The row was deleted at the start, so a plain UPDATE would have changed nothing; closing has
    // to insert it.
    QCOMPARE(t.lib().scalar("SELECT N1 FROM Reg WHERE ID=2").toInt(), 3);

    // An empty embargo field empties the library's value.
    t.openHead1([&](QDialog* w) {
        QCOMPARE(t.edit(w, "RDBEdit2")->text(), QStringLiteral("3"));
        t.edit(w, "RDBEdit2")->clear();
        t.click(w, "Button2");
    });
    // NULL and not 0, because 0 is a valid embargo that the user can enter.
    QVERIFY(t.lib().scalar("SELECT N1 FROM Reg WHERE ID=2").isNull());
}

void tst_admin::noToNewFolderKeepsWindowOpen() {
    AdminDesk t;
    const QString fresh = QDir::toNativeSeparators(t.dir.path() + "/fresh/lib");
    t.script.answers.enqueue(ui::Answer::No);
    t.openHead1([&](QDialog* w) {
        t.edit(w, "RDBEdit2")->setText("3");
        t.edit(w, "RDBEdit8")->setText(fresh);
        t.click(w, "Button2");
        QVERIFY(w->isVisible());
        QCOMPARE(t.edit(w, "RDBEdit8")->text(), fresh);
        QCOMPARE(t.script.messages.size(), 1);
        QCOMPARE(t.script.messages[0].kind, ui::MsgKind::Warning);
        QCOMPARE(t.script.messages[0].buttons, ui::Buttons::YesNoDefaultNo);
        QCOMPARE(t.script.lastText(), QStringLiteral("データパス名で指定した場所に新しいデータフォルダが作成されます"));
        // What the first steps stored stays stored.
        QCOMPARE(t.lib().scalar("SELECT N1 FROM Reg WHERE ID=2").toInt(), 3);
        QCOMPARE(t.head("PathName1").toString(), fresh);
        QVERIFY(!QDir(fresh).exists());

        t.script.answers.enqueue(ui::Answer::Yes);
        t.click(w, "Button2");  // Yes this time
        QVERIFY(!w->isVisible());
    });
    QCOMPARE(t.head("PathName1").toString(), fresh + QDir::separator());
    QVERIFY(QDir(fresh).exists());
}

void tst_admin::notANumberIsRefused() {
    AdminDesk t;
    t.openHead1([&](QDialog* w) {
        // The second character is the letter O, not a zero. The message must quote the text so
        // that the user can spot it.
        t.edit(w, "RDBEdit9")->setText("1O");
        t.edit(w, "RDBEdit11")->setText("9");
        t.click(w, "Button2");
        QVERIFY(w->isVisible());
        QCOMPARE(t.script.messages.size(), 1);
        QCOMPARE(t.script.messages[0].kind, ui::MsgKind::Error);
        QVERIFY(t.script.lastText().contains("1O"));
        QCOMPARE(t.edit(w, "RDBEdit9")->text(), QStringLiteral("1O"));
    });
    QCOMPARE(t.head("PM1").toInt(), 14);
    // The 9 typed here was valid, yet the old 5 remains: one unreadable number keeps the other
    // count from being stored as well.
    QCOMPARE(t.head("kashisuu").toInt(), 5);
}

void tst_admin::folderChooser() {
    AdminDesk t;
    const QString chosen = QDir::toNativeSeparators(t.dir.path() + "/chosen");
    int asked = 0;
    QString title;
    t.head1().chooseFolder = [&](QWidget*, const QString& caption, const QString&) {
        ++asked;
        title = caption;
        return t.dir.path() + "/chosen/";
    };
    t.script.answers.enqueue(ui::Answer::No);
    t.script.carefulAnswer = ui::Answer::Yes;  // the new folder at closing: a deliberate はい
    t.openHead1([&](QDialog* w) {
        t.head1().Button3Click();  // declined: no chooser
        QCOMPARE(asked, 0);
        t.head1().Button3Click();
        QCOMPARE(asked, 1);
        QCOMPARE(t.edit(w, "RDBEdit8")->text(), chosen + QDir::separator());
        // Stored at once, as a data path: with its separator.
        QCOMPARE(t.head("PathName1").toString(), chosen + QDir::separator());
    });
    QCOMPARE(title, QStringLiteral("KivoBookフォルダの選択"));
    // Left by the close box: the close steps ask about the new folder and
    // keep the separator.
    QCOMPARE(t.script.texts().size(), 3);
    QCOMPARE(t.script.lastText(), QStringLiteral("データパス名で指定した場所に新しいデータフォルダが作成されます"));
    QCOMPARE(t.head("PathName1").toString(), chosen + QDir::separator());
    QCOMPARE(t.desk->settings.dataPath, chosen + QDir::separator());
    QCOMPARE(t.script.texts()[0], QStringLiteral(" 現在のデータパス名は\r\n") + t.dataFolder() +
                                      QStringLiteral("\r\nです。\r\n\r\n必ず、現在のデータパス名をメモしてから、この処理を実行してください。"));
}

void tst_admin::closeBoxRunsTheCloseSteps() {
    AdminDesk t;
    // The close box stores what was changed, as 閉じる(&C) does.
    const int result = t.openHead1([&](QDialog* w) {
        // Changes one value kept in Head and one kept in the library, so the close box is tested
        // against both databases.
        t.edit(w, "RDBEdit9")->setText("30");
        t.edit(w, "RDBEdit2")->setText("9");
        w->close();
        QVERIFY(!w->isVisible());
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(t.head("PM1").toInt(), 30);
    QCOMPARE(t.lib().scalar("SELECT N1 FROM Reg WHERE ID=2").toInt(), 9);
    // Shown again, the window reloads the record.
    t.openHead1([&](QDialog* w) { QCOMPARE(t.edit(w, "RDBEdit9")->text(), QStringLiteral("30")); });

    // "いいえ" to the new folder keeps the window open whichever way it is
    // closed, and the desk stays on its data path.
    const QString fresh = QDir::toNativeSeparators(t.dir.path() + "/fresh");
    // Gives the running path a known value, so the comparison inside the window shows that a
    // refused closing leaves it alone.
    t.desk->settings.dataPath = t.dataFolder();
    t.script.clear();
    // Two refusals are needed: one for the button and one for the close box.
    t.script.answers.enqueue(ui::Answer::No);
    t.script.answers.enqueue(ui::Answer::No);
    t.openHead1([&](QDialog* w) {
        t.edit(w, "RDBEdit8")->setText(fresh);
        t.click(w, "Button2");
        QVERIFY(w->isVisible());
        w->close();
        QVERIFY(w->isVisible());
        QTest::keyClick(w, Qt::Key_Escape);  // no cancel: Escape does nothing
        QVERIFY(w->isVisible());
        // Two equal entries, one for each refused closing. Escape adds none, so it does not even
        // start the close steps.
        QCOMPARE(t.script.texts(), QStringList(2, QStringLiteral("データパス名で指定した場所に新しいデータフォルダが作成されます")));
        QCOMPARE(t.desk->settings.dataPath, t.dataFolder());
        QVERIFY(!QDir(fresh).exists());
        // Back to the library's folder: the window closes.
        t.edit(w, "RDBEdit8")->setText(t.dataFolder());
        w->close();
        QVERIFY(!w->isVisible());
    });
    QVERIFY(!QDir(fresh).exists());
    // The last closing overwrites whatever path the refused ones left in the record.
    QCOMPARE(t.head("PathName1").toString(), t.dataFolder());
    QCOMPARE(t.desk->settings.dataPath, t.dataFolder());
}

void tst_admin::untouchedWindowChangesNothing_data() {
    QTest::addColumn<QVariant>("pm5");
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("default-code marker, 閉じる") << QVariant(99999) << false;
    QTest::newRow("default-code marker, close box") << QVariant(99999) << true;
    // Five digits exceed the field's limit of four, so a closing that wrote the field back could
    // not reproduce this value.
    QTest::newRow("five digits, 閉じる") << QVariant(12345) << false;
    QTest::newRow("five digits, close box") << QVariant(12345) << true;
    // An unset code must stay NULL and not turn into empty text or 0.
    QTest::newRow("NULL") << QVariant() << false;
    QTest::newRow("slow hash, close box") << QVariant(AccessCodes::deskCodeValue("0123")) << true;
}

void tst_admin::untouchedWindowChangesNothing() {
    QFETCH(QVariant, pm5);
    QFETCH(bool, closeBox);
    AdminDesk t;
    // No MARC password kept in the clear: a clear one is erased at closing,
    // which would be the one change an untouched window makes.
    t.hm().execute("UPDATE Head SET PM5=:pm5, PM4=2, PathName4=NULL", {{"pm5", pm5}});
    // quote() writes NULL, 5 and '5' differently, so the comparison also notices a value whose
    // type changed while its number stayed the same.
    auto snapshot = [&] {
        QStringList values;
        for (const auto& r : t.hm().query("SELECT quote(meisyou), quote(nendo), quote(PM1), quote(kashisuu), quote(PM4), "
                                          "quote(PM5), quote(PathName1), quote(PathName3), quote(PathName4) FROM Head"))
            for (int i = 0; i < r.size(); ++i) values << r.text(i);
        return values.join(",");
    };
    const QString stored = snapshot();
    t.openHead1([&](QDialog* w) {
        // The stored code is never shown: the field starts empty (masked).
        QCOMPARE(t.edit(w, "RDBEdit7")->text(), QString());
        QCOMPARE(t.edit(w, "RDBEdit7")->echoMode(), QLineEdit::Password);
        // Another desk changes the library's embargo meanwhile.
        t.lib().execute("UPDATE Reg SET N1=11 WHERE ID=2");
        if (closeBox)
            w->close();
        else
            t.click(w, "Button2");
        QVERIFY(!w->isVisible());
    });
    QCOMPARE(t.script.texts(), QStringList());
    // PM4 was set to 2 while the library holds another embargo. Even that copy must not be brought
    // into line by a window nobody edited.
    QCOMPARE(snapshot(), stored);
    // The window loaded 7 before the other desk wrote 11. Writing back an unedited field would
    // undo that change.
    QCOMPARE(t.lib().scalar("SELECT N1 FROM Reg WHERE ID=2").toInt(), 11);
}

void tst_admin::organisationName() {
    AdminDesk t;
    t.hm().execute("UPDATE Head SET meisyou=NULL");
    t.openHead1([&](QDialog* w) {
        QCOMPARE(w->focusWidget(), t.edit(w, "RDBEdit3"));  // the missing name first
        QCOMPARE(t.edit(w, "RDBEdit3")->maxLength(), 100);
        // An edit made before the first refusal; it has to survive in the field until a closing
        // succeeds.
        t.edit(w, "RDBEdit9")->setText("21");
        t.click(w, "Button2");
        QVERIFY(w->isVisible());
        QCOMPARE(t.script.texts(), QStringList{"学校名・図書館名を入力してください。"});
        QCOMPARE(w->focusWidget(), t.edit(w, "RDBEdit3"));
        w->close();  // the close box asks the same
        // The missing name blocks the close box as well, so there is no way round the question.
        QVERIFY(w->isVisible());
        QCOMPARE(t.script.texts().size(), 2);
        t.edit(w, "RDBEdit3")->setText("　"); // a full-width space is no name either
        t.click(w, "Button2");
        QVERIFY(w->isVisible());
        t.edit(w, "RDBEdit3")->setText("市立第一中学校図書館");
        t.click(w, "Button2");
        QVERIFY(!w->isVisible());
    });
    QCOMPARE(t.head("meisyou").toString(), QStringLiteral("市立第一中学校図書館"));
    // The 21 outlasted three refused closings: the button, the close box, and the button again
    // with a blank name.
    QCOMPARE(t.head("PM1").toInt(), 21);
    // With its name the record keeps its settings over the schema step.
    t.desk->makeTable.MakeHead();
    QCOMPARE(t.head("PM1").toInt(), 21);
}

void tst_admin::negativeCountsRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("loan period") << "RDBEdit9";
    QTest::newRow("loan limit") << "RDBEdit11";
    QTest::newRow("embargo") << "RDBEdit2";
}

void tst_admin::negativeCountsRefused() {
    QFETCH(QString, field);
    AdminDesk t;
    t.openHead1([&](QDialog* w) {
        QLineEdit* e = t.edit(w, qPrintable(field));
        e->setText("-5");
        t.click(w, "Button2");
        QVERIFY(w->isVisible());
        QCOMPARE(t.script.texts(), QStringList{"0以上の数値を入れてください。"});
        // The focus goes back to the offending field, so the user can retype at once.
        QCOMPARE(w->focusWidget(), e);
        // Zero is the lowest value allowed, so this checks the edge right next to the refused
        // negatives.
        e->setText("0");
        t.click(w, "Button2");
        QVERIFY(!w->isVisible());
    });
    // Only the field of the current row becomes 0 and the others keep their seeds. For RDBEdit9
    // the three results are 0, 5 and 7.
    QCOMPARE(t.head("PM1").toInt(), field == "RDBEdit9" ? 0 : 14);
    QCOMPARE(t.head("kashisuu").toInt(), field == "RDBEdit11" ? 0 : 5);
    QCOMPARE(t.lib().scalar("SELECT N1 FROM Reg WHERE ID=2").toInt(), field == "RDBEdit2" ? 0 : 7);
}

void tst_admin::dataPathDialogCreatesLevels_data() {
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QStringList>("notCreated");
    QTest::newRow("nested with separator") << "/Lib/Data/Deep/" << QStringList{"Lib", "Lib/Data", "Lib/Data/Deep"}
                                           << QStringList{};
    // Levels are created only as far as the last separator. "/Lib/Data" therefore makes Lib, while
    // Data, with no separator after it, is left out.
    QTest::newRow("no trailing separator") << "/Lib/Data" << QStringList{"Lib"} << QStringList{"Lib/Data"};
}

void tst_admin::dataPathDialogCreatesLevels() {
    QFETCH(QString, tail);
    QFETCH(QStringList, created);
    QFETCH(QStringList, notCreated);
    AdminDesk t;
    const QString base = t.dir.path() + "/d";
    const QString path = QDir::toNativeSeparators(base + tail);
    t.script.carefulAnswer = ui::Answer::Yes;  // a new library there: a deliberate はい
    t.script.onWindowNamed["SetPathName"] = [&](QDialog* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("SetPathName"));
        QCOMPARE(w->findChild<QLabel*>("Label1")->text(), QStringLiteral("データパス名"));
        QCOMPARE(w->findChild<QLabel*>("Label2")->text(), QStringLiteral("設定例"));
        QCOMPARE(w->findChild<QPushButton*>("Button1")->text(), QStringLiteral("閉じる"));
        QCOMPARE(w->findChild<QPushButton*>("BitBtn1")->text(), QStringLiteral("キャンセル"));
        QCOMPARE(clippedControls(w).join("; "), QString());
        QCOMPARE(t.edit(w, "DBEdit1")->text(), t.dataFolder());
        t.edit(w, "DBEdit1")->setText(path);
        t.click(w, "Button1");
    };
    QCOMPARE(t.desk->modal.exec(t.desk->setPathName.get()), int(QDialog::Accepted));
    for (const QString& c : created) QVERIFY2(QDir(base + "/" + c).exists(), qPrintable(c));
    for (const QString& c : notCreated) QVERIFY2(!QDir(base + "/" + c).exists(), qPrintable(c));
    // Stored exactly as entered.
    QCOMPARE(t.head("PathName1").toString(), path);
    QCOMPARE(t.desk->settings.dataPath, path);
    QVERIFY(!t.desk->settings.quitRequest);
}

void tst_admin::dataPathDialogCancel() {
    AdminDesk t;
    for (bool escape : {false, true}) {
        // The previous pass left this true, so without the reset the second pass would succeed
        // whatever Escape does.
        t.desk->settings.quitRequest = false;
        t.script.onWindowNamed["SetPathName"] = [&](QDialog* w) {
            t.edit(w, "DBEdit1")->setText("/elsewhere/");
            if (escape)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                t.click(w, "BitBtn1");
        };
        QCOMPARE(t.desk->modal.exec(t.desk->setPathName.get()), int(QDialog::Rejected));
        QVERIFY(t.desk->settings.quitRequest);
        // The path typed before cancelling reached neither the record nor the running settings.
        QCOMPARE(t.head("PathName1").toString(), t.dataFolder());
        QCOMPARE(t.desk->settings.dataPath, t.dataFolder());
    }
    // The close box only closes: the connection step asks again.
    t.desk->settings.quitRequest = false;
    t.script.onWindowNamed["SetPathName"] = [](QDialog*) {};
    t.desk->modal.exec(t.desk->setPathName.get());
    QVERIFY(!t.desk->settings.quitRequest);
}

// 延長回数: the library's, 1 until set, 0 to 9, in Reg row 20, written
// only when changed here.
void tst_admin::renewalLimit() {
    AdminDesk t;
    auto spin = [](QDialog* w) { return w->findChild<QSpinBox*>(QStringLiteral("RenewalLimit")); };
    // Read anew at each call, since the value changes between windows. The result is invalid when
    // row 20 does not exist and null when its N1 is empty; both count as not set.
    auto stored = [&] { return t.lib().scalar("SELECT N1 FROM Reg WHERE ID=20"); };
    QVERIFY(!stored().isValid() || stored().isNull());

    // Untouched: the default is shown and nothing is written.
    t.openHead1([&](QDialog* w) {
        // The 1 is a default of the window: showing it must not write it to the library.
        QCOMPARE(spin(w)->value(), 1);
        QCOMPARE(spin(w)->minimum(), 0);
        QCOMPARE(spin(w)->maximum(), 9);
        t.click(w, "Button2");
    });
    QVERIFY(!stored().isValid() || stored().isNull());

    // Changed to 0: stored for every desk, the embargo row untouched.
    t.openHead1([&](QDialog* w) {
        spin(w)->setValue(0);
        t.click(w, "Button2");
    });
    QCOMPARE(stored().toInt(), 0);
    QCOMPARE(t.lib().scalar("SELECT N1 FROM Reg WHERE ID=2").toInt(), 7);

    // Another desk sets 3 while this window is open: closing it untouched
    // keeps 3.
    t.openHead1([&](QDialog* w) {
        // An unset row would show 1, so a 0 here proves that zero is kept as a real value and not
        // taken for missing.
        QCOMPARE(spin(w)->value(), 0);
        // The window has already loaded 0. Storing its unedited value at closing would overwrite
        // this 3.
        t.lib().execute("UPDATE Reg SET N1=3 WHERE ID=20");
        t.click(w, "Button2");
    });
    QCOMPARE(stored().toInt(), 3);
    t.openHead1([&](QDialog* w) {
        QCOMPARE(spin(w)->value(), 3);
        // QSpinBox clamps instead of refusing: 12 becomes 9, and 9 is what gets stored without any
        // message.
        spin(w)->setValue(12);  // beyond the box's range
        QCOMPARE(spin(w)->value(), 9);
        t.click(w, "Button2");
    });
    QCOMPARE(stored().toInt(), 9);
    QCOMPARE(t.script.texts(), QStringList());
}

// The server's block shown and hidden again (the librarian looks at both
// choices): the window fits its fields each time, its top bar keeps its
// height, and it stays on the screen; no empty band grows at the top while
// the bottom runs off the screen.
void tst_admin::databaseKindKeepsTheWindowFitted() {
    AdminDesk t;
    t.openHead1([&](QDialog* w) {
        QApplication::processEvents();
        auto* choice = w->findChild<TDatabaseChoice*>(QStringLiteral("DatabaseChoice"));
        auto* bar = w->findChild<QFrame*>(QStringLiteral("Panel1"));
        QVERIFY(choice && bar);
        const int fileHeight = w->height();
        const int barHeight = bar->sizeHint().height();
        QCOMPARE(bar->height(), barHeight);
        const auto onScreen = [&] {
            const QRect room = w->screen()->availableGeometry();
            const QRect frame = w->frameGeometry();
            return frame.top() >= room.top() && (frame.height() > room.height() || frame.bottom() <= room.bottom());
        };
        QVERIFY(onScreen());
        auto* folderNote = w->findChild<QLabel*>(QStringLiteral("Label4"));
        QVERIFY(folderNote && folderNote->isVisibleTo(w));
        for (int round = 0; round < 2; ++round) {
            choice->KindServer->click();
            QApplication::processEvents();
            // The note on a new data folder belongs to the file's choice.
            QVERIFY(!folderNote->isVisibleTo(w));
            QCOMPARE(bar->height(), barHeight);
            // The height its fields need at its width, no more.
            QCOMPARE(w->height(), w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height());
            QVERIFY(onScreen());
            choice->KindFile->click();
            QApplication::processEvents();
            QVERIFY(folderNote->isVisibleTo(w));
            QCOMPARE(bar->height(), barHeight);
            QCOMPARE(w->height(), fileHeight);
            QVERIFY(onScreen());
        }
        t.click(w, "Button2");
    });
    QCOMPARE(t.script.texts(), QStringList());
}

// The server's block as the librarian fills it in: each empty box's hint
// is read whole (the CA file's says what an empty box means), and the
// default CA file is named in its tip.
void tst_admin::serverFieldsReadWhole() {
    AdminDesk t;
    t.openHead1([&](QDialog* w) {
        auto* choice = w->findChild<TDatabaseChoice*>(QStringLiteral("DatabaseChoice"));
        QVERIFY(choice);
        choice->KindServer->click();
        QApplication::processEvents();
        for (QLineEdit* e : choice->PanelServer->findChildren<QLineEdit*>()) {
            if (e->placeholderText().isEmpty()) continue;
            const int room = e->width() - 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4 -
                             e->textMargins().left() - e->textMargins().right();
            const int need = e->fontMetrics().horizontalAdvance(e->placeholderText());
            QVERIFY2(need <= room, qPrintable(QStringLiteral("%1: %2 in %3").arg(e->objectName()).arg(need).arg(room)));
        }
        QVERIFY(!choice->EditCaFile->placeholderText().isEmpty());
        QVERIFY(choice->EditCaFile->toolTip().contains(QStringLiteral("~/.postgresql/root.crt")));
        choice->KindFile->click();
        t.click(w, "Button2");
    });
}

// 延滞中の本の延長: the library's, 許可する until set, in Reg row 21,
// written only when changed here.
void tst_admin::overdueRenewal() {
    AdminDesk t;
    auto box = [](QDialog* w) { return w->findChild<QComboBox*>(QStringLiteral("OverdueRenewal")); };
    auto stored = [&] { return t.lib().scalar("SELECT N1 FROM Reg WHERE ID=21"); };
    t.openHead1([&](QDialog* w) {
        QVERIFY(box(w));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("Label22"))->text(), QStringLiteral("延滞中の本の延長"));
        QCOMPARE(box(w)->count(), 2);
        QCOMPARE(box(w)->itemText(0), QStringLiteral("許可する"));
        QCOMPARE(box(w)->itemText(1), QStringLiteral("許可しない"));
        QCOMPARE(box(w)->currentText(), QStringLiteral("許可する"));
        t.click(w, "Button2");
    });
    QVERIFY(!stored().isValid() || stored().isNull());
    t.openHead1([&](QDialog* w) {
        box(w)->setCurrentIndex(1);
        t.click(w, "Button2");
    });
    QCOMPARE(stored().toInt(), 0);
    QVERIFY(!t.desk->library->options().overdueRenewal());
    // Another desk allows it again while this window is open: closing it
    // untouched keeps that.
    t.openHead1([&](QDialog* w) {
        QCOMPARE(box(w)->currentText(), QStringLiteral("許可しない"));
        t.lib().execute("UPDATE Reg SET N1=1 WHERE ID=21");
        t.click(w, "Button2");
    });
    QCOMPARE(stored().toInt(), 1);
    QCOMPARE(t.script.texts(), QStringList());
}

// 保存先フォルダ: this desk's, in the workstation file; empty means the
// documents folder, which the box shows as its placeholder.
void tst_admin::exportFolder() {
    AdminDesk t;
    const QString chosen = QDir::toNativeSeparators(t.dir.path() + "/出力");
    QVERIFY(QDir().mkpath(chosen));
    t.openHead1([&](QDialog* w) {
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("Label23"))->text(), QStringLiteral("保存先フォルダ"));
        QCOMPARE(t.edit(w, "ExportFolder")->text(), QString());
        QCOMPARE(t.edit(w, "ExportFolder")->placeholderText(), ui::documentsFolder());
        QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("Button5"))->text(), QStringLiteral("参照"));
        t.edit(w, "ExportFolder")->setText(chosen);
        t.click(w, "Button2");
    });
    QCOMPARE(t.hm().scalar("SELECT S5 FROM Regist WHERE ID=51").toString(), chosen);
    QCOMPARE(t.desk->exportFolder(), chosen);
    // Chosen with 参照.
    const QString other = QDir::toNativeSeparators(t.dir.path() + "/other");
    QVERIFY(QDir().mkpath(other));
    t.openHead1([&](QDialog* w) {
        QCOMPARE(t.edit(w, "ExportFolder")->text(), chosen);
        static_cast<THead1*>(w)->chooseFolder = [&](QWidget*, const QString&, const QString& root) {
            return root == chosen ? other : QString();
        };
        t.click(w, "Button5");
        QCOMPARE(t.edit(w, "ExportFolder")->text(), other);
        t.click(w, "Button2");
    });
    QCOMPARE(t.desk->exportFolder(), other);
    // A folder gone: the documents folder, and the log says why.
    QVERIFY(QDir(other).removeRecursively());
    QCOMPARE(t.desk->exportFolder(), ui::documentsFolder());
    QCOMPARE(t.script.texts(), QStringList());
}

// Supplies main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_admin)
#include "tst_admin.moc"
