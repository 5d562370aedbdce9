// The initial settings window: school year, loan period, loan limit,
// new-book embargo (shared by every desk through Reg row 2), start-up
// access code, data path, the organisation name printed on the reports and
// the 日書連MARC account. Its fields edit the first Head record; closing it,
// by "閉じる(&C)" or by the close box, stores what the librarian changed and
// nothing else.
#pragma once

#include <QDialog>
#include <QHash>
#include <functional>

class DeskServices;
class QGridLayout;
class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QGridLayout;
class QWidget;
class TDatabaseChoice;
class TCalendar;

class THead1 : public QDialog {
    Q_OBJECT
public:
    explicit THead1(DeskServices& desk, QWidget* parent = nullptr);

    // 1 when opened from the main window.
    int Flg = 0;

    // The folder chooser; tests replace it. Returns the chosen folder or
    // an empty text when nothing was chosen.
    std::function<QString(QWidget* parent, const QString& title, const QString& root)> chooseFolder;

    QPushButton* Button2 = nullptr;  // 閉じる(&C)
    // 休館日カレンダー・貸出規則: the library's calendar and rules by group,
    // in a window of their own (shown modally over this one).
    QPushButton* ButtonCalendar = nullptr;
    TCalendar* Calendar = nullptr;
    QLineEdit* RDBEdit3 = nullptr;   // meisyou, 学校名・図書館名
    QLineEdit* RDBEdit1 = nullptr;   // nendo
    QLineEdit* RDBEdit9 = nullptr;   // PM1
    QLineEdit* RDBEdit11 = nullptr;  // kashisuu
    QWidget* Panel2 = nullptr;
    QLineEdit* RDBEdit2 = nullptr;   // PM4
    QLineEdit* RDBEdit7 = nullptr;   // a new code for PM5 (stored as a slow hash, never shown)
    QWidget* Panel3 = nullptr;
    QLineEdit* RDBEdit8 = nullptr;   // PathName1
    QPushButton* Button3 = nullptr;  // 参照
    QLabel* Label4 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* DBEdit1 = nullptr;    // PathName3
    QLineEdit* DBEdit2 = nullptr;    // the 日書連MARC password: masked, kept only in the system's keyring
    QLabel* MarcNote = nullptr;      // says whether it is kept there
    QSpinBox* RenewalLimit = nullptr;  // 延長回数, the library's (0 to 9; 0: no renewal)
    QLineEdit* ExportFolder = nullptr;  // 保存先フォルダ, this desk's; empty: the documents folder
    QPushButton* Button5 = nullptr;     // 参照 for 保存先フォルダ
    QComboBox* OverdueRenewal = nullptr;  // 延滞中の本の延長, the library's: 許可する, 許可しない
    QCheckBox* CheckSound = nullptr; // 音を鳴らす (workstation, Regist row 50)
    // データベース: the library file (Panel3) or a database server.
    TDatabaseChoice* DatabaseChoice = nullptr;

    static QString embargoFieldCaption() { return QStringLiteral("新着図書の貸出禁止日数"); }
    static QString nameFieldCaption() { return QStringLiteral("学校名・図書館名"); }

public slots:
    void Button2Click();  // save and close
    // The close box runs the close steps too, so that a declined question
    // keeps the window open whichever way it is closed.
    void reject() override;
    void Button3Click();  // choose the data folder
    // The checks run when the field is left.
    void RDBEdit7Exit();
    void RDBEdit8Exit();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Fits the window to the fields shown and centres it on the screen.
    void fitToScreen();
    void hideMarcPassword(QWidget* body, QGridLayout* g, int& row);
    bool marcPasswordInClear_ = false;  // the record holds one from an older version
    QString marcPasswordFromBefore_;    // that one, to go into the keyring
    bool keyring_ = false;              // a keyring answered when the window was shown
    void loadMarcPassword(const QString& inClear);
    void storeMarcPassword();
    void FormShow();
    void FormActivate();
    bool accessCodeOk();
    bool dataPathOk();
    bool nameOk();
    // Writes the fields the librarian changed into the Head record; false
    // (with the message, focus on the field) when a numeric field holds no
    // number, or a negative one where days or books are counted.
    bool storeRecord();
    // "音を鳴らす": read at every showing, written when changed.
    void loadSound();
    void storeSound();
    // The field differs from what Head holds.
    bool changed(QLineEdit* field) const;

    // 延長回数: its row in the grid, its value read from and written to the
    // library (shared by every desk; written only when changed here).
    void addRenewalLimitRow(QGridLayout* grid, int row, QWidget* body);
    void loadRenewalLimit();
    int storedRenewalLimit_ = -1;
    void addOverdueRenewalRow(QGridLayout* grid, int row, QWidget* body);
    void loadOverdueRenewal();
    int storedOverdueRenewal_ = -1;
    void addExportFolderRow(QGridLayout* grid, int row, QWidget* body);
    void loadExportFolder();
    void storeExportFolder();
    QString storedExportFolder_;
    bool exportFolderLoaded_ = false;  // the box's index as read; -1: not read

    // 取り置き日数 and 貸出記録の保存期間: the library's, like 延長回数.
    QSpinBox* HoldDays = nullptr;
    QLineEdit* KeepDays = nullptr;  // empty: reading records are kept
    void addHoldShelfRows(QGridLayout* grid, int holdRow, int keepRow, QWidget* body);
    void loadHoldShelf();
    void storeHoldShelf();
    int storedHoldDays_ = -1;
    QString storedKeepDays_;
    bool holdShelfLoaded_ = false;

    DeskServices& desk_;
    bool checking_ = false;
    // What each field showed when loaded or last stored, as Head holds it.
    QHash<QLineEdit*, QString> stored_;
    // The embargo days as the library's Reg row 2 holds them.
    QString storedEmbargo_;
};
