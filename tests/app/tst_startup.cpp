// Program start-up: the objects, the start-up sequence, the access code
// check, the data path dialog on a failed connection and the main window.
#include <QtTest>

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include "admin/U_Head1.h"
#include "app/U_Main2.h"
#include "app/U_PW.h"
#include "store/AccessCodes.h"
#include "store/Backup.h"
#include "store/FileSystem.h"
#include "store/Log.h"
#include "support/Layout.h"
#include "support/TestDesk.h"

namespace {

const QStringList kLibraryTables{"ColorTbl", "Book", "HKN",   "kashibo", "Name",   "NDC",  "Reg",
                                 "SYOZOKU",  "UKEIRE", "WK01", "ZAIGEN",  "yoyaku", "Book2"};

// A desk with its windows; the access code window is answered with
// `code` (a null text keeps what the window offers) and closed with OK
// or, when `ok` is false, as by its close box.
struct StartDesk : TestDesk {
    StartDesk() : TestDesk(true) {
        answerCode(QString());
        // The test's own data folder gets its library as asked for; any
        // other folder only through the data path dialog's question.
        desk->dm.permitNewLibrary(dataFolder());
        // A new library is made where the librarian answers a deliberate はい.
        script.carefulAnswer = ui::Answer::Yes;
        // The data path dialog, unless a test says otherwise: closed with
        // the path it shows (a new library there after the question).
        script.onWindowNamed[QStringLiteral("SetPathName")] = [](QDialog* w) {
            w->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        };
    }

    void answerCode(const QString& code, bool ok = true) {
        script.onWindowNamed[QStringLiteral("PW")] = [code, ok](QDialog* w) {
            if (!code.isNull()) w->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(code);
            if (ok) w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        };
    }
    // A settings record that MakeHead leaves alone (it has a name).
    void setHead(const QString& path, const QVariant& pm5 = 1234) {
        hm().execute(QStringLiteral("INSERT INTO Head (ID, meisyou, PathName1, PM5) VALUES (1, 'テスト', :p, :pm5)"),
                     {{QStringLiteral("p"), path}, {QStringLiteral("pm5"), pm5}});
    }
    TMain2& main() { return *desk->main; }
    void start() { main().FormActivate(); }
    // The next run of the program over the same folders.
    void restart() {
        desk.reset();
        desk = std::make_unique<Desk>(workFolder());
        desk->modal.setScript(&script);
        desk->clock.set(QDateTime(QDate(2025, 6, 10), QTime(12, 0)));
        desk->create();
        desk->dm.permitNewLibrary(dataFolder());
        script.clear();
    }
    void forbidNewLibrary() { desk->dm.FDConnectionMain.permitCreationOf(QString()); }
    QVariant head(const char* column) {
        return hm().scalar(QStringLiteral("SELECT %1 FROM Head").arg(QLatin1String(column)));
    }
};

QString missing(const QString& folder) { return QStringLiteral("図書データが見つかりません。\n") + folder + "KivoData.db3"; }
QString createHere(const QString& folder) {
    return QStringLiteral("この場所に新しい図書データを作成しますか？\n") + folder + "KivoData.db3";
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

class tst_startup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Desk::applyFont(); }
    void init();
    void freshDeskReachesIdleMainWindow_data();
    void freshDeskReachesIdleMainWindow();
    void accessCode_data();
    void accessCode();
    void accessCodesAreSettings();
    void sequenceRunsOnce();
    void firstShowingStartsTheSequence();
    void failedConnectionShowsDataPathDialog();
    void cancelInDataPathDialogEndsProgram();
    void userScheme_data();
    void userScheme();
    void mainWindowControls();
    void executeOpensCirculationMaximised();
    void settingsWindowThenSetPath();
    void emptyPathAfterSettingsEndsProgram();
    void errorInSetPathKeepsMainWindow();
    void closeButtonEndsProgram();
    void deskSetUpThroughItsWindowsKeepsItsSettings();
    void lockedLibraryEndsTheStartWithoutWriting();
    void readOnlySettingsNeverSkipTheCode_data();
    void readOnlySettingsNeverSkipTheCode();
    void damagedLibraryIsNamedBeforeTheDialog();
    void badNdcFileEndsTheStart();
    void folderChooserThenCloseBox();
    void declinedNewFolderThenCloseBoxChangesNothing();
    void emptyMountPointGetsNoLibrary();
    void freshDeskAsksForTheLibrarysCode();
    void libraryOnNetworkFileSystemIsNoted();
    void twoMountsWithoutSharedLocks();

private:
    std::unique_ptr<QTemporaryDir> home_;
};

void tst_startup::init() {
    // The default data folder lies in the home folder: never the real one.
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("HOME", home_->path().toUtf8());
}

void tst_startup::freshDeskReachesIdleMainWindow_data() {
    QTest::addColumn<bool>("defaultFolder");
    QTest::newRow("empty settings: default data folder") << true;
    QTest::newRow("fresh data folder") << false;
}

void tst_startup::freshDeskReachesIdleMainWindow() {
    QFETCH(bool, defaultFolder);
    StartDesk t;
    if (!defaultFolder) t.setHead(t.dataFolder(), QVariant());
    const QString expected = defaultFolder ? QDir::toNativeSeparators(home_->path() + "/KivoBook/") : t.dataFolder();
    t.forbidNewLibrary();

    t.start();

    // No library unasked: the message with the path, the dialog, and the
    // library made only after the question.
    QVERIFY(!t.main().programEnded());
    QCOMPARE(t.script.texts(), (QStringList{missing(expected), createHere(expected)}));
    // Only a deliberate はい makes a library: いいえ is the question's default.
    QCOMPARE(t.script.messages.at(1).buttons, ui::Buttons::YesNoDefaultNo);
    QCOMPARE(t.script.windows, (QStringList{"SetPathName", "PW"}));
    QCOMPARE(t.desk->settings.dataPath, expected);
    QCOMPARE(t.main().Edit1->text(), expected);
    QCOMPARE(t.main().L3->text(), QStringLiteral("最新更新日2025年01月29日"));
    QVERIFY(QFile::exists(expected + "KivoData.db3"));
    QCOMPARE(t.lib().database(), expected + "KivoData.db3");
    for (const QString& table : kLibraryTables) QVERIFY2(t.lib().hasTable(table), qPrintable(table));
    QCOMPARE(t.lib().scalar("SELECT COUNT(*) FROM Reg").toInt(), 10);
    QCOMPARE(t.desk->settings.userScheme, 4);
    QCOMPARE(t.desk->settings.isbnKeyLength, 13);
    // The settings record got its defaults and keeps the data path.
    QCOMPARE(t.hm().scalar("SELECT PathName1 FROM Head").toString(), expected);
    QCOMPARE(t.hm().scalar("SELECT COUNT(*) FROM Head").toInt(), 1);
}

void tst_startup::accessCode_data() {
    QTest::addColumn<QVariant>("pm5");
    QTest::addColumn<QString>("entered");  // null: what the window offers
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<bool>("starts");

    const QString offered;
    QTest::newRow("NULL, offered default, OK") << QVariant() << offered << false << true;
    QTest::newRow("NULL, offered default, close box") << QVariant() << offered << true << true;
    QTest::newRow("0, offered default, close box") << QVariant(0) << offered << true << true;
    QTest::newRow("0, typed default") << QVariant(0) << "1234" << false << true;
    QTest::newRow("0, other code") << QVariant(0) << "4321" << false << false;
    QTest::newRow("123 needs leading zero") << QVariant(123) << "123" << false << false;
    QTest::newRow("123 as 0123") << QVariant(123) << "0123" << false << true;
    QTest::newRow("5678") << QVariant(5678) << "5678" << false << true;
    QTest::newRow("5678, offered default") << QVariant(5678) << offered << false << false;
    QTest::newRow("5678, empty") << QVariant(5678) << "" << false << false;
    QTest::newRow("marker means default") << QVariant(99999) << "1234" << false << true;
    QTest::newRow("other five digits") << QVariant(12345) << "1234" << false << false;
    // No master code is built into the program any more: the code that
    // used to open every desk opens none.
    QTest::newRow("no built-in master over five digits") << QVariant(12345) << "7391" << false << false;
    QTest::newRow("no built-in master over 5678") << QVariant(5678) << "7391" << false << false;
    // The box keeps what was typed whole: a longer code is another code.
    QTest::newRow("typed longer than four") << QVariant(5678) << "56789" << false << false;
}

void tst_startup::accessCode() {
    QFETCH(QVariant, pm5);
    QFETCH(QString, entered);
    QFETCH(bool, closeBox);
    QFETCH(bool, starts);
    StartDesk t;
    t.setHead(t.dataFolder(), pm5);
    t.answerCode(entered, !closeBox);

    t.start();

    QCOMPARE(t.script.windows, QStringList{"PW"});
    QCOMPARE(t.main().programEnded(), !starts);
    QCOMPARE(t.script.texts(), QStringList());  // a wrong code ends without a word
    // The library is opened and the scheme read only after the check.
    QCOMPARE(t.desk->settings.userScheme, starts ? 4 : 0);
    QCOMPARE(t.desk->pw->Edit1->maxLength(), TPW::MaxCodeLength);
    // A clear code of an older version was hashed at opening: none is left.
    const qint64 n = pm5.toLongLong();
    if (!pm5.isNull() && n != 0 && n != AccessCodes::kDefaultMarker) {
        QCOMPARE(t.hm().scalar("SELECT typeof(PM5) FROM Head").toString(), QStringLiteral("text"));
        QVERIFY(AccessCodes::matchesSlowHash(t.head("PM5").toString(), QString::asprintf("%.4lld", n)));
    }
}

void tst_startup::accessCodesAreSettings() {
    StartDesk t;
    t.setHead(t.dataFolder(), 0);
    // The delivered default code is seeded into the workstation database;
    // no master code is delivered at all.
    AccessCodes::ensure(t.hm());
    QCOMPARE(t.hm().scalar("SELECT S1 FROM Regist WHERE ID=51").toString(), QStringLiteral("1234"));
    QCOMPARE(t.hm().scalar("SELECT S2 FROM Regist WHERE ID=51").toString(), QString());
    QVERIFY(!AccessCodes::isMasterCode(t.hm(), "7391"));
    QVERIFY(!AccessCodes::isMasterCode(t.hm(), "1234"));
    QVERIFY(!AccessCodes::isMasterCode(t.hm(), ""));

    // A desk with codes of its own: the window offers its default, the old
    // values no longer open the program.
    t.hm().execute("UPDATE Regist SET S1='4321' WHERE ID=51");
    AccessCodes::setMasterCode(t.hm(), "2468");
    // Kept only as the slow hash.
    const QString stored = t.hm().scalar("SELECT S2 FROM Regist WHERE ID=51").toString();
    QVERIFY(stored.startsWith("$argon2id$"));
    QVERIFY(!stored.contains("2468"));
    QVERIFY(AccessCodes::isMasterCode(t.hm(), "2468"));
    QVERIFY(!AccessCodes::isMasterCode(t.hm(), "7391"));
    t.answerCode("1234");
    t.start();
    QVERIFY(t.main().programEnded());
    QCOMPARE(t.desk->pw->Label2->text(), QStringLiteral("パスワードの既定値は'4321'です。"));

    StartDesk u;
    u.setHead(u.dataFolder(), 5678);
    AccessCodes::ensure(u.hm());
    AccessCodes::setMasterCode(u.hm(), "2468");
    u.answerCode("2468");
    u.start();
    QVERIFY(!u.main().programEnded());
}

void tst_startup::sequenceRunsOnce() {
    StartDesk t;
    t.setHead(t.dataFolder());
    t.start();
    t.start();
    t.start();
    QCOMPARE(t.script.windows, QStringList{"PW"});
    QVERIFY(!t.main().programEnded());
}

void tst_startup::firstShowingStartsTheSequence() {
    StartDesk t;
    t.setHead(t.dataFolder());
    t.main().show();
    QVERIFY(t.script.windows.isEmpty());  // queued: the window is up first
    QTRY_COMPARE(t.script.windows, QStringList{"PW"});
    QTRY_COMPARE(t.desk->settings.userScheme, 4);
    t.main().hide();
    t.main().show();
    QTest::qWait(20);
    QCOMPARE(t.script.windows, QStringList{"PW"});
}

void tst_startup::failedConnectionShowsDataPathDialog() {
    StartDesk t;
    // A data folder that does not exist: the library cannot be opened.
    const QString missing_ = QDir::toNativeSeparators(t.dir.path() + "/gone/");
    t.setHead(missing_);
    const QString nested = QDir::toNativeSeparators(t.dir.path() + "/new/lib/");
    // Below a plain file no folder can be made, not even by root.
    QFile blocker(t.dir.path() + "/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = QDir::toNativeSeparators(t.dir.path() + "/file/x/");
    int shown = 0;
    t.script.onWindowNamed["SetPathName"] = [&](QDialog* w) {
        ++shown;
        auto* edit = w->findChild<QLineEdit*>("DBEdit1");
        QCOMPARE(edit->text(), shown == 1 ? missing_ : impossible);
        // First a path that cannot be made either, then a good one.
        edit->setText(shown == 1 ? impossible : nested);
        w->findChild<QPushButton*>("Button1")->click();
    };

    t.start();

    QCOMPARE(shown, 2);
    QCOMPARE(t.script.windows, (QStringList{"SetPathName", "SetPathName", "PW"}));
    QCOMPARE(t.script.texts(),
             (QStringList{missing(missing_), createHere(impossible), missing(impossible), createHere(nested)}));
    QVERIFY(!t.main().programEnded());
    QCOMPARE(t.desk->settings.dataPath, nested);
    QCOMPARE(t.hm().scalar("SELECT PathName1 FROM Head").toString(), nested);
    QVERIFY(QFile::exists(nested + "KivoData.db3"));
    QVERIFY(t.lib().hasTable("yoyaku"));
}

void tst_startup::cancelInDataPathDialogEndsProgram() {
    StartDesk t;
    const QString missing = QDir::toNativeSeparators(t.dir.path() + "/gone/");
    t.setHead(missing);
    t.main().show();
    t.script.onWindowNamed["SetPathName"] = [&](QDialog* w) {
        w->findChild<QLineEdit*>("DBEdit1")->setText(QDir::toNativeSeparators(t.dir.path() + "/changed/"));
        w->findChild<QPushButton*>("BitBtn1")->click();
    };

    t.start();

    QVERIFY(t.desk->settings.quitRequest);
    QVERIFY(t.main().programEnded());
    QVERIFY(!t.main().isVisible());
    QCOMPARE(t.script.windows, QStringList{"SetPathName"});  // no access code asked
    QCOMPARE(t.script.texts(), QStringList{::missing(missing)});
    QCOMPARE(t.hm().scalar("SELECT PathName1 FROM Head").toString(), missing);  // nothing stored
    QVERIFY(!QDir(t.dir.path() + "/changed").exists());
}

void tst_startup::userScheme_data() {
    QTest::addColumn<int>("row10");  // -1: row missing
    QTest::addColumn<int>("scheme");
    QTest::newRow("row missing") << -1 << 4;
    QTest::newRow("4") << 4 << 4;
    QTest::newRow("5") << 5 << 5;
}

void tst_startup::userScheme() {
    QFETCH(int, row10);
    QFETCH(int, scheme);
    StartDesk t;
    t.setHead(t.dataFolder());
    t.start();
    if (row10 < 0)
        t.lib().execute("DELETE FROM Reg WHERE ID=10");
    else
        t.lib().execute("UPDATE Reg SET N1=:n WHERE ID=10", {{"n", row10}});
    t.desk->settings.userScheme = 0;
    t.main().readUserScheme();
    QCOMPARE(t.desk->settings.userScheme, scheme);
}

void tst_startup::mainWindowControls() {
    StartDesk t;
    TMain2& m = t.main();
    QCOMPARE(m.windowTitle(), QStringLiteral("貸出・返却"));
    QCOMPARE(m.size(), QSize(690, 402));
    QCOMPARE(m.minimumSize(), m.maximumSize());
    QVERIFY(!(m.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(m.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(m.Title->text(), QStringLiteral("貸　出　と　返　却"));
    QCOMPARE(m.Label3->text(), QStringLiteral("改訂7.2版"));
    QCOMPARE(m.L1->text(), QStringLiteral("　　　　　"));
    QCOMPARE(m.Label1->text(), QStringLiteral("データパス名"));
    QCOMPARE(m.Button2->text(), QStringLiteral("実　　　行"));
    QCOMPARE(m.Button1->text(), QStringLiteral("初期設定"));
    QCOMPARE(m.BtnUP->text(), QStringLiteral("バージョンアップ"));
    QVERIFY(m.BtnUP->isEnabled());
    QVERIFY(m.Edit1->isReadOnly());
    for (const char* name : {"Panel1", "L3", "Label3", "L1", "Button1", "Label5", "Button2", "BitBtn1", "Label1", "Edit1",
                             "PanelHP", "BtnUP"})
        QVERIFY2(m.findChild<QWidget*>(name), name);

    m.show();
    m.L3->setText(TMain2::updatedText());
    QVERIFY(!m.Button1->isVisible());
    QTest::mouseDClick(m.Label5, Qt::LeftButton);
    QVERIFY(m.Button1->isVisible());
    QCOMPARE(clippedControls(&m).join("; "), QString());

    t.desk->pw->show();
    QCOMPARE(t.desk->pw->size(), QSize(345, 146));
    QCOMPARE(t.desk->pw->windowTitle(), QStringLiteral("ユーザーパスワード入力"));
    QCOMPARE(t.desk->pw->Label1->text(), QStringLiteral("４桁のパスワード（数値）を入れてください。"));
    QCOMPARE(t.desk->pw->Label2->text(), QStringLiteral("パスワードの既定値は'1234'です。"));
    QCOMPARE(t.desk->pw->Edit1->text(), QStringLiteral("1234"));
    QCOMPARE(t.desk->pw->Edit1->echoMode(), QLineEdit::Password);
    QVERIFY(!t.desk->pw->Edit1->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(t.desk->pw->BitBtn1->isDefault());
    QCOMPARE(clippedControls(t.desk->pw.get()).join("; "), QString());
    t.desk->pw->hide();
    m.hide();
}

void tst_startup::executeOpensCirculationMaximised() {
    StartDesk t;
    t.setHead(t.dataFolder());
    // Before the start-up has accepted the code, 実行 does nothing.
    QVERIFY(!t.main().Button2->isEnabled());
    t.main().Button2Click();
    t.main().Button1Click();
    QCOMPARE(t.script.windows, QStringList());
    t.start();
    QVERIFY(t.main().Button2->isEnabled());
    bool maximised = false;
    t.script.onWindowNamed["Fgyoumu1"] = [&](QDialog* w) { maximised = w->windowState() & Qt::WindowMaximized; };
    t.main().Button2->click();
    QCOMPARE(t.script.windows, (QStringList{"PW", "Fgyoumu1"}));
    QVERIFY(maximised);
    QVERIFY(!t.main().programEnded());
}

void tst_startup::settingsWindowThenSetPath() {
    StartDesk t;
    t.setHead(t.dataFolder());
    t.start();
    const QString other = QDir::toNativeSeparators(t.dir.path() + "/other");
    int flg = 0;
    t.script.onWindowNamed["Head1"] = [&](QDialog* w) {
        flg = static_cast<THead1*>(w)->Flg;
        w->findChild<QLineEdit*>("RDBEdit8")->setText(other);
        w->findChild<QPushButton*>("Button2")->click();
    };
    t.main().Button1Click();
    QCOMPARE(flg, 1);
    // New-folder question answered Yes: the library now lives there.
    QCOMPARE(t.script.texts(), QStringList{"データパス名で指定した場所に新しいデータフォルダが作成されます"});
    const QString path = other + QDir::separator();
    QCOMPARE(t.desk->settings.dataPath, path);
    QCOMPARE(t.main().Edit1->text(), path);
    QCOMPARE(t.lib().database(), path + "KivoData.db3");
    QVERIFY(t.lib().hasTable("Book"));
    QVERIFY(!t.main().programEnded());
}

void tst_startup::emptyPathAfterSettingsEndsProgram() {
    StartDesk t;
    t.setHead(t.dataFolder());
    t.start();
    t.script.onWindowNamed["Head1"] = [&](QDialog* w) {
        w->findChild<QLineEdit*>("RDBEdit8")->clear();
        w->findChild<QPushButton*>("Button2")->click();
    };
    t.main().Button1Click();
    QVERIFY(t.main().programEnded());
}

void tst_startup::errorInSetPathKeepsMainWindow() {
    StartDesk t;
    t.setHead(t.dataFolder());
    t.start();
    // A data path below a plain file: no folder, no database can be made.
    QFile blocker(t.dir.path() + "/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    t.script.onWindowNamed["Head1"] = [&](QDialog* w) {
        w->findChild<QLineEdit*>("RDBEdit8")->setText(QDir::toNativeSeparators(t.dir.path() + "/file/lib/"));
        w->findChild<QPushButton*>("Button2")->click();
    };
    t.main().Button1Click();
    QCOMPARE(t.script.messages.size(), 2);
    QCOMPARE(t.script.messages.last().kind, ui::MsgKind::Error);
    QVERIFY(!t.main().programEnded());
}

void tst_startup::closeButtonEndsProgram() {
    StartDesk t;
    t.main().show();
    t.main().BitBtn1->click();
    QVERIFY(t.main().programEnded());
    QVERIFY(!t.main().isVisible());
}

void tst_startup::deskSetUpThroughItsWindowsKeepsItsSettings() {
    StartDesk t;  // a fresh desk: no settings record at all
    t.start();
    QVERIFY(t.main().started());
    t.script.clear();  // the new library's message and question
    t.script.onWindowNamed["Head1"] = [&](QDialog* w) {
        auto edit = [w](const char* name) { return w->findChild<QLineEdit*>(name); };
        edit("RDBEdit3")->setText("市立第一中学校");
        edit("RDBEdit9")->setText("14");
        edit("RDBEdit11")->setText("3");
        edit("RDBEdit7")->setText("5678");
        w->findChild<QPushButton*>("Button2")->click();
    };
    t.main().Button1Click();
    QCOMPARE(t.script.texts(), QStringList());

    // Two next days: the desk starts as it was set, with its own code.
    for (int day = 0; day < 2; ++day) {
        t.restart();
        t.answerCode("5678");
        t.start();
        QVERIFY(t.main().started());
        QCOMPARE(t.head("meisyou").toString(), QStringLiteral("市立第一中学校"));
        QCOMPARE(t.head("PM1").toInt(), 14);
        QCOMPARE(t.head("kashisuu").toInt(), 3);
        // The code is kept as its slow hash, never in the clear.
        QVERIFY(AccessCodes::matchesSlowHash(t.head("PM5").toString(), "5678"));
        QVERIFY(!t.head("PM5").toString().contains("5678"));
    }
    // The default code no longer opens it.
    t.restart();
    t.answerCode("1234");
    t.start();
    QVERIFY(t.main().programEnded());
}

void tst_startup::lockedLibraryEndsTheStartWithoutWriting() {
    StartDesk t;
    t.setHead(t.dataFolder());
    t.start();
    // A library whose settings only a complete start reads: scheme 5 and
    // 13-character ISBN keys, with a ledger date that the start tidies.
    t.lib().execute("UPDATE Reg SET N1=5 WHERE ID=10; UPDATE Reg SET N3=13 WHERE ID=2;"
                    "INSERT INTO Book (BOOK_ID, syomei2) VALUES (1, 'こころ');"
                    "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, kashidashibi) VALUES (1, '000001', '1', '2025-06-01 10:00:00')");
    const QString libraryFile = t.dataFolder() + "KivoData.db3";
    auto fileBytes = [&] {
        QFile f(libraryFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    t.restart();
    t.lib().setBusyTimeout(150);
    {
        // Another desk holds the write lock past the busy timeout.
        store::Connection other;
        other.setDatabase(libraryFile);
        other.begin();
        const QByteArray before = fileBytes();
        t.start();
        QVERIFY(t.main().programEnded());
        QVERIFY(!t.main().started());
        QCOMPARE(t.script.windows, QStringList{"PW"});
        QCOMPARE(t.script.texts(), QStringList{QStringLiteral(
                                       "他の端末がデータを更新しています。しばらく待ってから、もう一度起動してください。\n"
                                       "database is locked")});
        QCOMPARE(t.script.messages.first().kind, ui::MsgKind::Error);
        // Nothing read, nothing written, nothing opened afterwards.
        QCOMPARE(t.desk->settings.userScheme, 0);
        QCOMPARE(t.desk->settings.isbnKeyLength, 12);
        t.main().Button2Click();
        QCOMPARE(t.script.windows, QStringList{"PW"});
        other.rollback();
        QCOMPARE(fileBytes(), before);
    }

    // The lock gone, the next start reads what the library holds.
    t.restart();
    t.start();
    QVERIFY(t.main().started());
    QCOMPARE(t.script.texts(), QStringList());
    QCOMPARE(t.desk->settings.userScheme, 5);
    QCOMPARE(t.desk->settings.isbnKeyLength, 13);
    QCOMPARE(t.lib().scalar("SELECT kashidashibi FROM kashibo").toString(), QStringLiteral("2025-06-01"));
}

void tst_startup::readOnlySettingsNeverSkipTheCode_data() {
    QTest::addColumn<bool>("named");     // the settings record has its organisation name
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("starts");
    QTest::newRow("set-up desk, wrong code") << true << "1234" << false;
    QTest::newRow("set-up desk, its code") << true << "5678" << true;
    QTest::newRow("record without a name") << false << "5678" << false;
}

void tst_startup::readOnlySettingsNeverSkipTheCode() {
    QFETCH(bool, named);
    QFETCH(QString, code);
    QFETCH(bool, starts);
    StartDesk t;
    t.setHead(t.dataFolder(), 5678);
    t.desk->makeTable.MakeHead();  // the workstation tables and codes in place
    if (!named) t.hm().execute("UPDATE Head SET meisyou=NULL");
    t.restart();
    // HM.db3 that the desk may not change, whoever runs it.
    t.hm().setReadOnly(true);
    t.answerCode(code);

    t.start();

    QCOMPARE(t.main().started(), starts);
    QCOMPARE(t.main().programEnded(), !starts);
    if (named) {
        // Reading the codes needs no write: the question is asked.
        QCOMPARE(t.script.windows, QStringList{"PW"});
        QCOMPARE(t.script.texts(), QStringList());
    } else {
        // The record would need its defaults written: the run ends before
        // the question, after saying why.
        QCOMPARE(t.script.windows, QStringList());
        QCOMPARE(t.script.texts(),
                 QStringList{QStringLiteral("設定ファイル HM.db3 を準備できませんでしたので、終了します。\n"
                                            "attempt to write a readonly database")});
    }
    if (!starts) {
        t.main().Button2->click();
        t.main().Button2Click();
        QVERIFY(!t.script.windows.contains("Fgyoumu1"));
    }
}

void tst_startup::damagedLibraryIsNamedBeforeTheDialog() {
    StartDesk t;
    t.setHead(t.dataFolder());
    const QString damaged = t.dataFolder() + "KivoData.db3";
    writeFile(damaged, QByteArray(4096, 'x'));
    const QString other = QDir::toNativeSeparators(t.dir.path() + "/other/");
    t.script.onWindowNamed["SetPathName"] = [&](QDialog* w) {
        w->findChild<QLineEdit*>("DBEdit1")->setText(other);
        w->findChild<QPushButton*>("Button1")->click();
    };

    t.start();

    QCOMPARE(t.script.windows, (QStringList{"SetPathName", "PW"}));
    QCOMPARE(t.script.texts(), (QStringList{QStringLiteral("データファイル %1 が壊れているか、読み込めません。\n"
                                                           "file is not a database").arg(damaged),
                                            createHere(other)}));
    QVERIFY(t.main().started());
    QCOMPARE(t.desk->settings.dataPath, other);
    QCOMPARE(QFileInfo(damaged).size(), 4096);  // left as it was
}

void tst_startup::badNdcFileEndsTheStart() {
    StartDesk t;
    t.setHead(t.dataFolder());
    writeFile(t.workFolder() + "NDC.CSV", QStringLiteral("NDC,名称\n百,哲学\n").toUtf8());
    for (int run = 0; run < 2; ++run) {
        if (run) t.restart();
        t.start();
        QVERIFY(t.main().programEnded());
        QVERIFY(!t.main().started());
        QCOMPARE(t.script.texts().size(), 1);
        QVERIFY2(t.script.lastText().startsWith(
                     QStringLiteral("データファイル %1KivoData.db3 を準備できませんでしたので、終了します。\nNDC.CSV 2行目: ")
                         .arg(t.dataFolder())),
                 qPrintable(t.script.lastText()));
        QCOMPARE(t.desk->settings.userScheme, 0);
    }
}

void tst_startup::folderChooserThenCloseBox() {
    StartDesk t;
    t.setHead(t.dataFolder());
    t.start();
    const QString chosen = QDir::toNativeSeparators(t.dir.path() + "/KivoBook");
    QVERIFY(QDir().mkpath(chosen));
    t.desk->head1->chooseFolder = [&](QWidget*, const QString&, const QString&) { return chosen; };
    t.script.onWindowNamed["Head1"] = [&](QDialog* w) {
        w->findChild<QPushButton*>("Button3")->click();
        w->close();  // the close box
    };
    t.main().Button1Click();
    const QString path = chosen + QDir::separator();
    QCOMPARE(t.hm().scalar("SELECT PathName1 FROM Head").toString(), path);
    QCOMPARE(t.desk->settings.dataPath, path);
    QVERIFY(QFile::exists(path + "KivoData.db3"));
    QVERIFY(!QFile::exists(chosen + "KivoData.db3"));
    QCOMPARE(t.lib().database(), path + "KivoData.db3");
}

void tst_startup::declinedNewFolderThenCloseBoxChangesNothing() {
    StartDesk t;
    t.setHead(t.dataFolder());
    t.start();
    const QString fresh = QDir::toNativeSeparators(t.dir.path() + "/fresh");
    t.script.answers.enqueue(ui::Answer::No);
    t.script.answers.enqueue(ui::Answer::No);
    t.script.onWindowNamed["Head1"] = [&](QDialog* w) {
        auto* path = w->findChild<QLineEdit*>("RDBEdit8");
        path->setText(fresh);
        w->findChild<QPushButton*>("Button2")->click();
        w->close();
        QVERIFY(w->isVisible());
        QVERIFY(!QDir(fresh).exists());
        path->setText(t.dataFolder());
        w->close();
    };
    t.main().Button1Click();
    QCOMPARE(t.script.texts(), QStringList(2, QStringLiteral("データパス名で指定した場所に新しいデータフォルダが作成されます")));
    QVERIFY(!QDir(fresh).exists());
    QCOMPARE(t.desk->settings.dataPath, t.dataFolder());
    QCOMPARE(t.lib().database(), t.dataFolder() + "KivoData.db3");
    QCOMPARE(t.main().Edit1->text(), t.dataFolder());
}

void tst_startup::emptyMountPointGetsNoLibrary() {
    // The share is not mounted: its mount point is an empty folder. The
    // desk says so, and "いいえ" to a new library there creates nothing.
    StartDesk t;
    const QString mountPoint = QDir::toNativeSeparators(t.dir.path() + "/mnt/share/");
    QVERIFY(QDir().mkpath(mountPoint));
    t.setHead(mountPoint);
    t.script.answers.enqueue(ui::Answer::Ok);  // the message
    t.script.answers.enqueue(ui::Answer::No);  // the question
    int shown = 0;
    t.script.onWindowNamed["SetPathName"] = [&](QDialog* w) {
        ++shown;
        w->findChild<QPushButton*>("Button1")->click();  // the path as it is: the question, answered No
        QVERIFY(w->isVisible());                         // the dialog stays for another path
        w->findChild<QPushButton*>("BitBtn1")->click();  // then cancelled
    };

    t.start();

    QCOMPARE(shown, 1);
    QCOMPARE(t.script.texts(), (QStringList{missing(mountPoint), createHere(mountPoint)}));
    QVERIFY(t.main().programEnded());
    QCOMPARE(QDir(mountPoint).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void tst_startup::freshDeskAsksForTheLibrarysCode() {
    // A library with a master code of its own.
    StartDesk first;
    first.setHead(first.dataFolder());
    first.start();
    QVERIFY(first.main().started());
    AccessCodes::setLibraryCode(first.lib(), "sakura-2025");

    // A desk started in an empty folder, pointed at that library: it starts
    // with its default code, but 初期設定 asks for the library's code first.
    StartDesk fresh;
    fresh.setHead(first.dataFolder(), QVariant());
    store::log::setFolder(fresh.workFolder());
    fresh.start();
    QVERIFY(fresh.main().started());
    int settingsShown = 0;
    fresh.script.onWindowNamed["Head1"] = [&](QDialog*) { ++settingsShown; };
    QStringList typed{"1234", "sakura-2024", "sakura-2025"};
    fresh.script.onWindowNamed["MasterCode"] = [&](QDialog* w) {
        auto* ask = static_cast<QInputDialog*>(w);
        QCOMPARE(ask->textEchoMode(), QLineEdit::Password);
        ask->setTextValue(typed.takeFirst());
        ask->accept();
    };
    fresh.script.clear();
    for (int attempt = 0; attempt < 2; ++attempt) fresh.main().Button1Click();
    QCOMPARE(settingsShown, 0);
    QCOMPARE(fresh.script.texts(), QStringList(2, QStringLiteral("マスターコードが違います。")));
    fresh.main().Button1Click();
    QCOMPARE(settingsShown, 1);
    QCOMPARE(fresh.script.windows.count("MasterCode"), 3);
    // Logged without the code.
    QFile log(store::log::filePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    QCOMPARE(logged.count(QStringLiteral("マスターコードが違います")), 2);
    QVERIFY(!logged.contains("sakura"));

    // The library's master code, typed whole into the start-up box, opens
    // a desk whose own code is another.
    StartDesk desk;
    desk.setHead(first.dataFolder(), 5678);
    desk.answerCode("sakura-2025");
    desk.start();
    QVERIFY(desk.main().started());

    // No master code is built in: what opened every desk before opens none.
    StartDesk other;
    other.setHead(other.dataFolder(), 5678);
    other.answerCode("7391");
    other.start();
    QVERIFY(other.main().programEnded());
}

void tst_startup::libraryOnNetworkFileSystemIsNoted() {
    const QString note = QStringLiteral(
        "図書データはネットワーク上にあります。複数の端末で使うときはサーバー（PostgreSQL）をおすすめします。");
    {
        StartDesk local;
        local.setHead(local.dataFolder());
        local.start();
        QVERIFY(local.main().started());
        QVERIFY(local.main().NetworkNote->isHidden());
        QCOMPARE(store::filesystem::networkKind(local.dataFolder()), QString());
    }
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty()) QSKIP("bindfs is not installed: no FUSE mount to start on");
    StartDesk t;
    const QString mount = QDir::toNativeSeparators(t.dir.path() + "/share/");
    QDir().mkpath(mount);
    if (QProcess::execute(bindfs, {t.dataFolder(), mount}) != 0) QSKIP("bindfs could not mount here (no FUSE in this sandbox)");
    t.setHead(mount);
    t.desk->dm.permitNewLibrary(mount);
    store::log::setFolder(t.workFolder());
    t.start();
    const bool started = t.main().started();
    const bool shown = !t.main().NetworkNote->isHidden();
    const QString text = t.main().NetworkNote->text();
    const QString kind = store::filesystem::networkKind(mount);
    t.desk.reset();
    QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), mount});
    QVERIFY(started);
    QCOMPARE(kind, QStringLiteral("FUSE"));
    QVERIFY(shown);
    QCOMPARE(text, note);
    QCOMPARE(t.script.texts(), QStringList());  // no message box
    QFile log(store::log::filePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("FUSE")));
}

// Two PCs that reach one share through mounts whose locks do not reach
// each other: two bindfs mounts of one folder. The desk cannot tell that a
// second mount exists; its guard is the note on a network or FUSE file
// system, and the quick_check that such a library gets at every start
// catches what the other PC's unsynchronised writes did, before the desk
// writes more.
void tst_startup::twoMountsWithoutSharedLocks() {
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    const QString fusermount = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
    if (bindfs.isEmpty() || fusermount.isEmpty()) QSKIP("bindfs or fusermount3 is not installed: no FUSE mount to try");
    const QFileInfo fuse(QStringLiteral("/dev/fuse"));
    if (!fuse.exists() || !fuse.isReadable() || !fuse.isWritable())
        QSKIP("/dev/fuse is missing or not readable and writable for this user: no FUSE mount here");
    StartDesk t;
    const QString one = QDir::toNativeSeparators(t.dir.path() + "/pc1/");
    const QString two = QDir::toNativeSeparators(t.dir.path() + "/pc2/");
    QDir().mkpath(one);
    QDir().mkpath(two);
    if (QProcess::execute(bindfs, {t.dataFolder(), one}) != 0) QSKIP("bindfs could not mount here (FUSE refused)");
    if (QProcess::execute(bindfs, {t.dataFolder(), two}) != 0) {
        QProcess::execute(fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), one});
        QSKIP("bindfs could not mount a second time here");
    }
    const auto unmount = qScopeGuard([&] {
        t.desk.reset();
        for (const QString& m : {one, two}) QProcess::execute(fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), m});
    });

    // The desk of the first PC: started through its mount, the note shown
    // without a message box, the day's backup written.
    t.setHead(one);
    t.desk->dm.permitNewLibrary(one);
    store::log::setFolder(t.workFolder());
    t.start();
    QVERIFY(t.main().started());
    QVERIFY(!t.main().NetworkNote->isHidden());
    QCOMPARE(t.main().NetworkNote->text(), store::filesystem::networkNote());
    QCOMPARE(t.script.texts(), QStringList());
    const QString todays = backup::folderOf(one) + backup::fileNameFor(QDate(2025, 6, 10));
    QVERIFY(QFileInfo::exists(todays));
    for (int i = 1; i < 400; ++i)
        t.lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2) VALUES (:i, :t)"),
                        {{QStringLiteral("i"), i}, {QStringLiteral("t"), QString(40, QChar(0x3042))}});

    // What makes it dangerous: both PCs hold the write lock at once.
    {
        store::Connection first, second;
        first.setDatabase(one + "KivoData.db3");
        second.setDatabase(two + "KivoData.db3");
        first.setBusyTimeout(0);
        second.setBusyTimeout(0);
        first.execute(QStringLiteral("BEGIN IMMEDIATE"));
        bool bothLocked = true;
        try {
            second.execute(QStringLiteral("BEGIN IMMEDIATE"));
            second.execute(QStringLiteral("ROLLBACK"));
        } catch (const store::DbError&) {
            bothLocked = false;
        }
        first.execute(QStringLiteral("ROLLBACK"));
        if (!bothLocked) qInfo("this FUSE passes the locks between its mounts; the damage below is written directly");
    }

    // The other PC's writes, never seen by this desk's locks, leave pages
    // of another picture of the file.
    {
        QFile f(two + "KivoData.db3");
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        QVERIFY(size > 8192);
        // The pages of the rows written last; the schema's pages at the
        // start stay whole, so the file opens and the check finds it.
        for (qint64 at = size / 2 / 4096 * 4096; at + 512 < size; at += 4096) {
            f.seek(at + 100);
            f.write(QByteArray(300, '\xA5'));
        }
    }
    auto bytes = [&] {
        QFile f(one + "KivoData.db3");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray damaged = bytes();

    // The next start of this desk, the same day: the check finds it, the
    // message names the latest backup, and nothing more is written.
    t.restart();
    t.start();
    QVERIFY(t.main().started());
    QCOMPARE(t.script.texts().size(), 1);
    const QString said = t.script.texts().first();
    QVERIFY2(said.contains(QStringLiteral("は壊れています。これ以上書き込みません。")), qPrintable(said));
    QVERIFY2(said.contains(QDir::toNativeSeparators(todays)) || said.contains(todays), qPrintable(said));
    QVERIFY(t.desk->dm.libraryDamaged());
    bool refused = false;
    try {
        t.lib().execute(QStringLiteral("UPDATE Book SET syomei2='x' WHERE BOOK_ID=1"));
    } catch (const store::DbError& e) {
        refused = e.message().contains(QStringLiteral("これ以上書き込みません"));
    }
    QVERIFY(refused);
    t.lib().close();
    QCOMPARE(bytes(), damaged);
    QFile log(store::log::filePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("quick_check")));
}

QTEST_MAIN(tst_startup)
#include "tst_startup.moc"
