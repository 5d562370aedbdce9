// The main window: the first window of the program. Its first activation
// runs the start-up sequence (workstation database, access code, data
// path, library database, user-number scheme); closing it ends the run.
#pragma once

#include <QWidget>
#include <functional>

#include "store/Sql.h"

#include "app/VersionUpdate.h"

class Desk;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TMain2 : public QWidget {
    Q_OBJECT
public:
    explicit TMain2(Desk& desk, QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* Title = nullptr;  // 貸　出　と　返　却
    QLabel* L3 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* L1 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLabel* Label1 = nullptr;
    // Shown, without a message box, when the library lies on a network
    // file system (NFS, CIFS/SMB, FUSE, 9P).
    QLabel* NetworkNote = nullptr;
    QLineEdit* Edit1 = nullptr;
    QFrame* PanelHP = nullptr;
    QPushButton* BtnUP = nullptr;
    QPushButton* BtnOverdue = nullptr;  // 延滞・督促
    QPushButton* BtnStatistics = nullptr;  // 貸出統計
    // データ取り込み: revealed and guarded as 初期設定 is.
    QPushButton* BtnImport = nullptr;
    QPushButton* BtnTenken = nullptr;  // 蔵書点検

    // Where バージョンアップ puts the update program: the running program's
    // folder and file name (a test points it at a folder of its own).
    VersionUpdate::ProgramPlace programPlace = VersionUpdate::ProgramPlace::running();
    // The key the update program's signature must verify against (the
    // build's; a test puts its own key pair's public key here).
    VersionUpdate::Trust updateTrust = VersionUpdate::Trust::builtIn();

    static QString updatedText() { return QStringLiteral("最新更新日2025年01月29日"); }

    // The start-up sequence; runs once per run (the start-up marker), later
    // calls do nothing. The first showing queues it, so that the window is
    // on screen before the first dialog appears.
    void FormActivate();

    // Points the library connection at the data path stored in Head and
    // runs the library schema step. Database errors propagate.
    void SetPath();

    // The user-number scheme from Reg row 10 (4 when the row is missing),
    // the last step of the start-up sequence.
    void readUserScheme();
    // True when the library has no master code, or it was typed (asked
    // before 初期設定 opens).
    bool masterCodeAccepted();
    // The note of a library on a network file system, and its log line.
    void showWhereTheLibraryLives();
    // The rest of the start-up when the library is on a server.
    void startOnServer();
    // Lending, overdue and statistics: usable once a library is open.
    void setWorkEnabled(bool enabled);

    // Ends the program: the main window closes (the application quits when
    // its last window closes). programEnded() tells it afterwards.
    void endProgram();
    bool programEnded() const { return programEnded_; }
    // True once the start-up sequence has run to its end: the access code
    // accepted and every setting read. 実行 and 初期設定 work only then.
    bool started() const { return started_; }

    // The error text of a failed start-up step: a Japanese first line (what
    // could not be done, or that another desk is writing), then SQLite's
    // own message.
    static QString startupFailureText(const QString& what, const store::DbError& e);

public slots:
    void Button1Click();
    void Button2Click();
    void Label5DblClick();
    void BitBtn1Click();
    void BtnUPClick();
    void BtnOverdueClick();
    void BtnStatisticsClick();
    void BtnImportClick();
    void BtnTenkenClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormCreate();
    void startupSequence();
    // Runs one step of the start-up; a failure is shown and ends the run.
    bool startupStep(const QString& what, const std::function<void()>& body);

    Desk& desk_;
    bool shown_ = false;
    bool programEnded_ = false;
    bool started_ = false;
};
