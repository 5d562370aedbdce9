#include "app/U_Main2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include "admin/U_Head1.h"
#include "admin/U_SetPathName.h"
#include "app/Desk.h"
#include "app/U_PassChk.h"
#include "app/VersionUpdate.h"
#include "engines/postgres/PgConnection.h"
#include "store/AccessCodes.h"
#include "store/FileSystem.h"
#include "store/HeadRecord.h"
#include "store/Log.h"
#include "circulation/U_Fgyoumu1.h"
#include "reports/U_Overdue.h"
#include "reports/U_Import.h"
#include "reports/U_Statistics.h"
#include "stocktaking/U_Tenken.h"
#include "ui/Guard.h"
#include "ui/GuardDoing.h"

namespace {
QFont faceOf(const QStringList& families, int pointSize, bool bold) {
    QFont f;
    f.setFamilies(families);
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

void setColours(QWidget* w, const QColor& background, const QColor& text) {
    QPalette p = w->palette();
    if (background.isValid()) {
        p.setColor(QPalette::Window, background);
        p.setColor(QPalette::Base, background);
        w->setAutoFillBackground(true);
    }
    if (text.isValid()) {
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Text, text);
    }
    w->setPalette(p);
}
}  // namespace

TMain2::TMain2(Desk& desk, QWidget* parent) : QWidget(parent), desk_(desk) {
    setObjectName(QStringLiteral("Main2"));
    setWindowTitle(QStringLiteral("貸出・返却"));
    // Fixed frame with the system menu only: no minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(690, 402);

    const QStringList mincho{QStringLiteral("IPAexMincho"), QStringLiteral("Noto Serif CJK JP")};

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 690, 96);
    setColours(Panel1, QColor(0, 0, 128), QColor());

    Title = new QLabel(QStringLiteral("貸　出　と　返　却"), Panel1);
    Title->setObjectName(QStringLiteral("Title"));
    Title->setFont(faceOf(mincho, 28, true));
    setColours(Title, QColor(), Qt::yellow);
    Title->setGeometry(24, 30, 420, 56);

    L3 = new QLabel(Panel1);
    L3->setObjectName(QStringLiteral("L3"));
    L3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setColours(L3, QColor(), Qt::white);
    L3->setGeometry(400, 6, 280, 22);

    Label3 = new QLabel(QStringLiteral("改訂7.2版"), Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(faceOf(QApplication::font().families(), 14, true));
    setColours(Label3, QColor(), Qt::yellow);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label3->setGeometry(480, 44, 190, 36);

    L1 = new QLabel(QStringLiteral("　　　　　"), Panel1);
    L1->setObjectName(QStringLiteral("L1"));
    L1->setGeometry(8, 6, 100, 20);

    Label1 = new QLabel(QStringLiteral("データパス名"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 112, 110, 26);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setFrame(false);
    Edit1->setFocusPolicy(Qt::NoFocus);
    setColours(Edit1, Qt::yellow, Qt::black);
    Edit1->setGeometry(136, 112, 530, 26);

    NetworkNote = new QLabel(this);
    NetworkNote->setObjectName(QStringLiteral("NetworkNote"));
    NetworkNote->setWordWrap(true);
    setColours(NetworkNote, QColor(), QColor(0xb0, 0x30, 0x00));
    NetworkNote->setGeometry(24, 140, 642, 28);
    NetworkNote->hide();

    Button2 = new QPushButton(QStringLiteral("実　　　行"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFont(faceOf(QApplication::font().families(), 20, true));
    Button2->setGeometry(195, 170, 300, 90);
    Button2->setEnabled(false);  // until the start-up has accepted the access code
    connect(Button2, &QPushButton::clicked, this, &TMain2::Button2Click);

    // The windows of the library's other work, below 実行; enabled with it.
    BtnOverdue = new QPushButton(QStringLiteral("延滞・督促"), this);
    BtnOverdue->setObjectName(QStringLiteral("BtnOverdue"));
    BtnOverdue->setGeometry(195, 276, 145, 40);
    BtnOverdue->setEnabled(false);
    connect(BtnOverdue, &QPushButton::clicked, this, &TMain2::BtnOverdueClick);

    // An empty area at the right edge: double-clicking it reveals 初期設定.
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(640, 150, 50, 180);
    Label5->installEventFilter(this);

    Button1 = new QPushButton(QStringLiteral("初期設定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(24, 348, 110, 36);
    Button1->setVisible(false);
    Button1->setEnabled(false);
    connect(Button1, &QPushButton::clicked, this, &TMain2::Button1Click);

    // A school's own lists come in behind the same door as 初期設定.
    BtnImport = new QPushButton(QStringLiteral("データ取り込み"), this);
    BtnImport->setObjectName(QStringLiteral("BtnImport"));
    BtnImport->setGeometry(350, 348, 150, 36);  // between バージョンアップ and 閉じる
    BtnImport->setVisible(false);
    BtnImport->setEnabled(false);
    connect(BtnImport, &QPushButton::clicked, this, &TMain2::BtnImportClick);

    PanelHP = new QFrame(this);
    PanelHP->setObjectName(QStringLiteral("PanelHP"));
    setColours(PanelHP, QColor(0xc0, 0xf0, 0xc0), QColor());
    PanelHP->setGeometry(150, 342, 190, 48);

    BtnUP = new QPushButton(QStringLiteral("バージョンアップ"), PanelHP);
    BtnUP->setObjectName(QStringLiteral("BtnUP"));
    BtnUP->setGeometry(8, 6, 174, 36);
    connect(BtnUP, &QPushButton::clicked, this, &TMain2::BtnUPClick);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("閉じる(&C)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(548, 348, 118, 36);
    connect(BitBtn1, &QPushButton::clicked, this, &TMain2::BitBtn1Click);

    // The year's lists beside 実行, in a small block: 貸出統計 under 延滞・督促.
    BtnStatistics = new QPushButton(QStringLiteral("貸出統計"), this);
    BtnStatistics->setObjectName(QStringLiteral("BtnStatistics"));
    BtnStatistics->setGeometry(350, 276, 145, 40);
    BtnStatistics->setEnabled(false);  // until the start-up has completed
    connect(BtnStatistics, &QPushButton::clicked, this, &TMain2::BtnStatisticsClick);

    // 蔵書点検, the year's other work, left of 延滞・督促.
    BtnTenken = new QPushButton(QStringLiteral("蔵書点検"), this);
    BtnTenken->setObjectName(QStringLiteral("BtnTenken"));
    BtnTenken->setGeometry(40, 276, 145, 40);
    BtnTenken->setEnabled(false);  // until the start-up has completed
    connect(BtnTenken, &QPushButton::clicked, this, &TMain2::BtnTenkenClick);

    FormCreate();
}

void TMain2::FormCreate() { desk_.settings.startupMarker = 0; }

void TMain2::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shown_) return;
    shown_ = true;
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    // Queued, so that the window is painted before the first dialog.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TMain2::closeEvent(QCloseEvent* e) {
    programEnded_ = true;
    e->accept();
}

bool TMain2::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Label5 && e->type() == QEvent::MouseButtonDblClick) {
        Label5DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TMain2::endProgram() {
    programEnded_ = true;
    close();
}

void TMain2::FormActivate() {
    // The main window becomes active again after every modal window; the
    // sequence belongs to the first time only.
    if (desk_.settings.startupMarker != 0) return;
    desk_.settings.startupMarker = 1;
    startupSequence();
}

namespace {
// Another desk writing for longer than the busy timeout is no fault of
// this desk: the librarian only has to try again.
QString failureText(const QString& what, bool busy, const QString& message) {
    if (busy)
        return QStringLiteral("他の端末がデータを更新しています。しばらく待ってから、もう一度起動してください。\n") + message;
    return what + QLatin1Char('\n') + message;
}
}  // namespace

QString TMain2::startupFailureText(const QString& what, const store::DbError& e) {
    return failureText(what, e.isBusy(), e.message());
}

bool TMain2::startupStep(const QString& what, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const store::DbError& e) {
        desk_.modal.error(this, startupFailureText(what, e));
    } catch (const core::LibraryError& e) {
        desk_.modal.error(this, failureText(what, e.isBusy(), e.message()));
    } catch (const std::exception& e) {
        desk_.modal.error(this, what + QLatin1Char('\n') + QString::fromLocal8Bit(e.what()));
    }
    // The desk never runs on settings it could not read, nor without the
    // access code: a failed step ends the run after its message.
    endProgram();
    return false;
}

void TMain2::startupSequence() {
    TDM& dm = desk_.dm;
    RunSettings& s = desk_.settings;
    const QString settingsFile = QStringLiteral("HM.db3");
    const QString readSettings = QStringLiteral("設定ファイル %1 を読み込めませんでしたので、終了します。").arg(settingsFile);

    if (!startupStep(readSettings, [&] { dm.SetDatabase(); })) return;
    if (programEnded_ || s.quitRequest) return;  // the data path dialog was cancelled

    L3->setText(updatedText());

    // The workstation database again, from the working folder; without its
    // settings table the desk cannot run.
    try {
        dm.FDConnectionHM.setDatabase(s.workFolder + settingsFile);
        HeadRecord::readAll(dm.FDConnectionHM);
    } catch (const store::DbError&) {
        desk_.modal.info(this, QStringLiteral("実行できる環境ではありませんので、終了します。"));
        endProgram();
        return;
    }

    if (!startupStep(QStringLiteral("設定ファイル %1 を準備できませんでしたので、終了します。").arg(settingsFile),
                     [&] { desk_.makeTable.MakeHead(); }))
        return;

    bool accepted = false;
    if (!startupStep(QStringLiteral("パスワードを確認できませんでしたので、終了します。"),
                     [&] { accepted = desk_.passChk->StartInt2(); }))
        return;
    if (!accepted) {
        endProgram();  // a wrong code ends the run without a word
        return;
    }

    if (s.onServer()) {
        startOnServer();
        return;
    }

    const auto prepareLibrary = [&] {
        return QStringLiteral("データファイル %1 を準備できませんでしたので、終了します。").arg(dm.libraryFile());
    };
    if (!startupStep(prepareLibrary(), [&] { SetPath(); })) return;

    if (!QFile::exists(dm.libraryFile())) desk_.modal.exec(desk_.setPathName.get());
    if (programEnded_) return;
    if (s.dataPath.isEmpty()) {
        endProgram();
        return;
    }

    if (!startupStep(prepareLibrary(), [&] { SetPath(); })) return;
    if (!startupStep(QStringLiteral("データファイル %1 の設定を読み込めませんでしたので、終了します。").arg(dm.libraryFile()),
                     [&] { readUserScheme(); }))
        return;

    // Once a day the library is checked and copied; a damaged one is named
    // with its latest backup and is not written to.
    QString care;
    if (!startupStep(QStringLiteral("データファイル %1 を確認できませんでしたので、終了します。").arg(dm.libraryFile()),
                     [&] { care = dm.dailyCare(); }))
        return;
    if (!care.isEmpty()) desk_.modal.error(this, care);
    showWhereTheLibraryLives();

    // Only now, with the code accepted and every setting read, does the
    // main window's work begin.
    started_ = true;
    Button1->setEnabled(true);
    setWorkEnabled(true);
}

void TMain2::setWorkEnabled(bool enabled) {
    Button2->setEnabled(enabled);
    BtnOverdue->setEnabled(enabled);
    BtnStatistics->setEnabled(enabled);
    BtnImport->setEnabled(enabled);
    BtnTenken->setEnabled(enabled);
}

void TMain2::startOnServer() {
    // The file's own steps (the data path dialog for a missing file, the
    // day's check and copy, the note on a network folder) have no part
    // here: the server's administrator backs the library up. A server that
    // does not answer is named, and 初期設定 stays open to mend its address,
    // as the data path dialog stays open for a missing file.
    bool ready = false;
    try {
        SetPath();
        readUserScheme();
        ready = true;
    } catch (const core::LibraryError& e) {
        const QString text = e.message().startsWith(engines::postgres::cannotConnectLine())
                                 ? e.message()
                                 : QStringLiteral("データベースサーバーの図書データを準備できませんでした。\n") + e.message();
        desk_.modal.error(this, text);
    }
    NetworkNote->setVisible(false);
    started_ = true;
    Button1->setEnabled(true);
    setWorkEnabled(ready);
}

void TMain2::showWhereTheLibraryLives() {
    const QString kind = store::filesystem::networkKind(desk_.settings.dataPath);
    NetworkNote->setVisible(!kind.isEmpty());
    if (kind.isEmpty()) return;
    NetworkNote->setText(store::filesystem::networkNote());
    store::log::write(QStringLiteral("共有"), QStringLiteral("図書データは %1 上にあります: %2").arg(kind, desk_.dm.libraryFile()));
}

void TMain2::readUserScheme() {
    desk_.settings.userScheme = desk_.library->options().userScheme().value_or(int(UserScheme::OperationalNumber));
}

void TMain2::SetPath() {
    TDM& dm = desk_.dm;
    // The kind the settings record names now: at start-up, and after
    // 初期設定 may have changed it.
    if (desk_.chooseLibrary) desk_.chooseLibrary();
    if (desk_.settings.onServer()) {
        Edit1->setText(desk_.libraryShown ? desk_.libraryShown() : QString());
        return;
    }
    desk_.settings.dataPath = desk_.library->settingsRecord().text(QStringLiteral("PathName1"));
    Edit1->setText(desk_.settings.dataPath);
    // The data path ends with the separator: the file name is simply appended.
    dm.FDConnectionMain.setDatabase(dm.libraryFile());
    desk_.makeTable.MakeTBL();
    Edit1->setText(desk_.settings.dataPath);
}

void TMain2::Label5DblClick() {
    Button1->setVisible(true);
    BtnImport->setVisible(true);
}

bool TMain2::masterCodeAccepted() {
    // A library with a master code of its own lets only who knows it change
    // the settings, whatever this desk's folder holds (a fresh folder gets
    // no way around it).
    const QString stored = desk_.library->options().libraryCodeHash();
    if (stored.isEmpty()) return true;
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("MasterCode"));
    ask.setWindowTitle(QStringLiteral("初期設定"));
    ask.setLabelText(QStringLiteral("マスターコードを入れてください。"));
    ask.setTextEchoMode(QLineEdit::Password);
    if (desk_.modal.exec(&ask) != QDialog::Accepted) return false;
    if (!ask.textValue().isEmpty() && AccessCodes::matchesSlowHash(stored, ask.textValue())) return true;
    store::log::write(QStringLiteral("コード"), QStringLiteral("初期設定: マスターコードが違います"));
    desk_.modal.info(this, QStringLiteral("マスターコードが違います。"));
    return false;
}

void TMain2::Button1Click() {
    if (!started_) return;  // nothing before the access code is accepted
    bool accepted = false;
    ui::guard(desk_.modal, this, [&] { accepted = masterCodeAccepted(); });
    if (!accepted) return;
    ui::guardDoing(desk_.modal, this, QStringLiteral("データフォルダのデータファイルを準備できませんでした。"), [&] {
        desk_.head1->Flg = 1;
        desk_.modal.exec(desk_.head1.get());
        if (desk_.settings.dataPath.isEmpty()) {
            endProgram();
            return;
        }
        try {
            SetPath();
        } catch (const core::LibraryError&) {
            // A server named in 初期設定 that does not answer: no work
            // until it does (or the file is chosen again).
            if (desk_.settings.onServer() ||
                HeadRecord::text(desk_.dm.FDConnectionHM, QStringLiteral("PM2")).trimmed() ==
                    QString::number(RunSettings::ServerKind))
                setWorkEnabled(false);
            throw;
        }
        if (desk_.settings.onServer()) readUserScheme();
        setWorkEnabled(true);
    });
}

void TMain2::Button2Click() {
    if (!started_) return;  // nothing before the access code is accepted
    ui::guard(desk_.modal, this, [&] {
        TFgyoumu1* w = desk_.fgyoumu1.get();
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
        desk_.modal.exec(w);
    });
}

void TMain2::BtnOverdueClick() {
    if (!started_) return;  // nothing before the access code is accepted
    ui::guard(desk_.modal, this, [&] { desk_.modal.exec(desk_.overdue.get()); });
}

void TMain2::BtnStatisticsClick() {
    if (!started_) return;  // nothing before the start-up has completed
    ui::guard(desk_.modal, this, [&] { desk_.modal.exec(desk_.statistics.get()); });
}

void TMain2::BtnImportClick() {
    if (!started_) return;  // nothing before the start-up has completed
    bool accepted = false;
    ui::guard(desk_.modal, this, [&] { accepted = masterCodeAccepted(); });
    if (!accepted) return;
    ui::guard(desk_.modal, this, [&] { desk_.modal.exec(desk_.importWindow.get()); });
}

void TMain2::BtnTenkenClick() {
    if (!started_) return;  // nothing before the start-up has completed
    ui::guard(desk_.modal, this, [&] { desk_.modal.exec(desk_.tenken.get()); });
}

void TMain2::BitBtn1Click() { endProgram(); }

void TMain2::BtnUPClick() {
    ui::guard(desk_.modal, this, [&] {
        // Once the update program runs, the desk makes way for it.
        if (VersionUpdate::run(this, desk_.modal, desk_.dm.FDConnectionHM, programPlace, updateTrust)) endProgram();
    });
}
