// The choice of database in 初期設定: "SQLiteファイル" (the data path
// panel of the window) or "PostgreSQLサーバー" with its host, port,
// database and user, and "接続テスト". It reads and writes its own columns
// of the settings record (PM2, HostName, portNo, DataBaseName, UserName,
// and "暗号化": PM8 1 for しない, else 検証する, with the CA file in
// PathName2) and keeps UserPW empty: the password stays in libpq's
// password file.
#pragma once

#include <QStringList>
#include <QWidget>

class DeskServices;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TDatabaseChoice : public QWidget {
    Q_OBJECT
public:
    TDatabaseChoice(DeskServices& desk, QWidget* parent = nullptr);

    QRadioButton* KindFile = nullptr;    // SQLiteファイル
    QRadioButton* KindServer = nullptr;  // PostgreSQLサーバー
    QWidget* PanelServer = nullptr;
    QLineEdit* EditHost = nullptr;
    QLineEdit* EditPort = nullptr;
    QLineEdit* EditDatabase = nullptr;
    QLineEdit* EditUser = nullptr;
    QRadioButton* TlsVerify = nullptr;   // 暗号化: 検証する
    QRadioButton* TlsNone = nullptr;     // 暗号化: しない
    QLineEdit* EditCaFile = nullptr;     // CA証明書
    QPushButton* ButtonTest = nullptr;   // 接続テスト
    QLabel* LabelTest = nullptr;         // the test's answer

    bool serverChosen() const;
    // Reads the record's choice and fields (throws core::LibraryError).
    void load();
    // Checks the server fields when the server is chosen; shows the
    // message and focuses the field, false, when one is wrong.
    bool fieldsOk();
    // Writes what changed, and always an empty UserPW.
    void store();

    // The Japanese answer of a connection test.
    static QString answerText(bool answered, const QString& message, const QStringList& missing, bool none);

signals:
    void kindChanged(bool server);

private slots:
    void testConnection();

private:
    DeskServices& desk_;
    int storedKind_ = 0;  // PM2 as read: 1 and 2 stay when the choice is not touched
    bool loadedServer_ = false;
    bool hadPassword_ = false;  // the record held a UserPW
    QStringList loaded_;        // host, port, database, user as read
    bool loadedVerify_ = true;
    QString loadedCaFile_;
};
