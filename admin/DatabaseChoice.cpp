/*
 * Lets the user choose between an SQLite file and a PostgreSQL server, edit the server's
 * connection fields and try them out. load() copies the settings record into the widgets and keeps
 * what it read; store() compares the widgets with that and writes back only the differences.
 * Toggling the server button shows or hides the panel and the test button and passes the choice on
 * through kindChanged. store() does not check its input, so fieldsOk() is to pass first;
 * testConnection() calls fieldsOk() itself and tests what stands in the fields, stored or not.
 */
#include "admin/DatabaseChoice.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/DeskServices.h"
#include "ui/Widgets.h"

namespace {
constexpr int ServerKind = 3;  // Head.PM2 of a PostgreSQL server

const QString PasswordNote =
    QStringLiteral("パスワードは保存しません（~/.pgpass か、作業フォルダの所有者だけが読める pgpass に）。");

// Makes a field for connection data. The input method is off, so that keys reach the field as
// plain characters and are not converted to kana or kanji.
QLineEdit* serverField(QWidget* parent, const char* name, int width) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    e->setMinimumWidth(width);
    return e;
}
}  // namespace

TDatabaseChoice::TDatabaseChoice(DeskServices& desk, QWidget* parent) : QWidget(parent), desk_(desk) {
    setObjectName(QStringLiteral("DatabaseChoice"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* h = new QHBoxLayout;
    h->setSpacing(10);
    QLabel* caption = ui::namedLabel(this, "LabelDatabase", QStringLiteral("データベース"));
    caption->setFixedWidth(190);
    h->addWidget(caption);
    KindFile = new QRadioButton(QStringLiteral("SQLiteファイル"), this);
    KindFile->setObjectName(QStringLiteral("KindFile"));
    KindServer = new QRadioButton(QStringLiteral("PostgreSQLサーバー"), this);
    KindServer->setObjectName(QStringLiteral("KindServer"));
    auto* group = new QButtonGroup(this);
    group->addButton(KindFile);
    group->addButton(KindServer);
    KindFile->setChecked(true);
    h->addWidget(KindFile);
    h->addWidget(KindServer);
    h->addStretch();
    v->addLayout(h);

    PanelServer = new QWidget(this);
    PanelServer->setObjectName(QStringLiteral("PanelServer"));
    auto* g = new QGridLayout(PanelServer);
    // 200 is the caption's fixed width of 190 plus the row's spacing of 10, so the fields begin
    // under the first radio button.
    g->setContentsMargins(200, 0, 0, 0);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(2);
    // Two fields a row, so that the window with the server's block still
    // fits a 1024 × 768 screen.
    int row = 0;
    g->addWidget(ui::namedLabel(PanelServer, "LabelHost", QStringLiteral("ホスト")), row, 0);
    EditHost = serverField(PanelServer, "EditHost", 220);
    g->addWidget(EditHost, row, 1);
    g->addWidget(ui::namedLabel(PanelServer, "LabelPort", QStringLiteral("ポート")), row, 2);
    EditPort = serverField(PanelServer, "EditPort", 80);
    EditPort->setMaxLength(5);
    g->addWidget(EditPort, row++, 3, Qt::AlignLeft);
    g->addWidget(ui::namedLabel(PanelServer, "LabelDatabaseName", QStringLiteral("データベース名")), row, 0);
    EditDatabase = serverField(PanelServer, "EditDatabase", 220);
    g->addWidget(EditDatabase, row, 1);
    g->addWidget(ui::namedLabel(PanelServer, "LabelUser", QStringLiteral("ユーザー名")), row, 2);
    EditUser = serverField(PanelServer, "EditUser", 160);
    g->addWidget(EditUser, row++, 3);
    g->addWidget(ui::namedLabel(PanelServer, "LabelTls", QStringLiteral("暗号化")), row, 0);
    auto* tls = new QHBoxLayout;
    TlsVerify = new QRadioButton(QStringLiteral("検証する"), PanelServer);
    TlsVerify->setObjectName(QStringLiteral("TlsVerify"));
    TlsNone = new QRadioButton(QStringLiteral("しない"), PanelServer);
    TlsNone->setObjectName(QStringLiteral("TlsNone"));
    auto* tlsGroup = new QButtonGroup(PanelServer);
    tlsGroup->addButton(TlsVerify);
    tlsGroup->addButton(TlsNone);
    TlsVerify->setChecked(true);
    tls->addWidget(TlsVerify);
    tls->addWidget(TlsNone);
    tls->addStretch();
    g->addLayout(tls, row, 1);
    g->addWidget(ui::namedLabel(PanelServer, "LabelCaFile", QStringLiteral("CA証明書")), row, 2);
    EditCaFile = serverField(PanelServer, "EditCaFile", 160);
    // The hint fits the box; the default file's place is in the tip.
    EditCaFile->setPlaceholderText(QStringLiteral("空白なら既定のファイル"));
    EditCaFile->setToolTip(QStringLiteral("CA証明書のファイル。空白なら ~/.postgresql/root.crt"));
    g->addWidget(EditCaFile, row++, 3);
    connect(TlsVerify, &QRadioButton::toggled, EditCaFile, &QWidget::setEnabled);
    // The test's button on the choice's own row, its answer below the
    // fields.
    ButtonTest = new QPushButton(QStringLiteral("接続テスト"), this);
    ButtonTest->setObjectName(QStringLiteral("ButtonTest"));
    ButtonTest->setAutoDefault(false);
    ButtonTest->setVisible(false);
    // The last item of the row is the stretch: count() is 4 here, so the button goes in at index
    // 3, after the two choices.
    h->insertWidget(h->count() - 1, ButtonTest);
    LabelTest = ui::namedLabel(PanelServer, "LabelTest", QString());
    LabelTest->setWordWrap(true);
    g->addWidget(LabelTest, row++, 0, 1, 4);
    // The note on passwords beside the test's answer, which replaces it.
    LabelTest->setText(PasswordNote);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    v->addWidget(PanelServer);
    PanelServer->setVisible(false);

    // Watching the server button is enough: the group is exclusive, so it toggles on a change in
    // either direction, and kindChanged goes out once, not twice.
    connect(KindServer, &QRadioButton::toggled, this, [this](bool server) {
        PanelServer->setVisible(server);
        ButtonTest->setVisible(server);
        emit kindChanged(server);
    });
    connect(ButtonTest, &QPushButton::clicked, this, &TDatabaseChoice::testConnection);
    // A test button without the engine's test would do nothing.
    ButtonTest->setEnabled(bool(desk_.probeServer));
}

bool TDatabaseChoice::serverChosen() const { return KindServer->isChecked(); }

// Fills the widgets and remembers the values as the base store() compares against. With no record
// the file is chosen, the fields are blank and verification is on. A stored kind other than 3
// shows as the file too.
void TDatabaseChoice::load() {
    const std::optional<core::Row> head = desk_.library->settingsRecord().read(
        {QStringLiteral("PM2"), QStringLiteral("HostName"), QStringLiteral("portNo"), QStringLiteral("DataBaseName"),
         QStringLiteral("UserName"), QStringLiteral("UserPW"), QStringLiteral("PM8"), QStringLiteral("PathName2")});
    const core::Row r = head ? *head : core::Row();
    storedKind_ = head ? int(r.integer(QStringLiteral("PM2"))) : 0;
    loadedServer_ = storedKind_ == ServerKind;
    EditHost->setText(!head ? QString() : r.text(QStringLiteral("HostName")));
    const qint64 port = !head ? 0 : r.integer(QStringLiteral("portNo"));
    EditPort->setText(port > 0 ? QString::number(port) : QString());
    EditDatabase->setText(!head ? QString() : r.text(QStringLiteral("DataBaseName")));
    EditUser->setText(!head ? QString() : r.text(QStringLiteral("UserName")));
    hadPassword_ = head && !r.text(QStringLiteral("UserPW")).isEmpty();
    loadedVerify_ = !head || r.integer(QStringLiteral("PM8")) != 1;
    loadedCaFile_ = !head ? QString() : r.text(QStringLiteral("PathName2"));
    (loadedVerify_ ? TlsVerify : TlsNone)->setChecked(true);
    EditCaFile->setText(loadedCaFile_);
    // Set directly, as are the panel and the test button below: setChecked() on a button already
    // in that state emits no toggled, so the connected handlers would not run.
    EditCaFile->setEnabled(loadedVerify_);
    // The order must match the columns array in store(), which looks these up by index.
    loaded_ = QStringList{EditHost->text(), EditPort->text(), EditDatabase->text(), EditUser->text()};
    (loadedServer_ ? KindServer : KindFile)->setChecked(true);
    PanelServer->setVisible(loadedServer_);
    ButtonTest->setVisible(loadedServer_);
    LabelTest->setText(PasswordNote);
}

// Stops at the first wrong field, so one message shows at a time: the required texts, then the
// port, then the CA file. The file choice passes whatever the hidden fields hold.
bool TDatabaseChoice::fieldsOk() {
    if (!serverChosen()) return true;
    struct Required {
        QLineEdit* edit;
        const char* text;
    };
    const Required required[] = {{EditHost, "ホストを入力してください。"},
                                 {EditDatabase, "データベース名を入力してください。"},
                                 {EditUser, "ユーザー名を入力してください。"}};
    for (const Required& f : required)
        if (f.edit->text().trimmed().isEmpty()) {
            desk_.modal.info(window(), QString::fromUtf8(f.text));
            f.edit->setFocus();
            return false;
        }
    const QString port = EditPort->text().trimmed();
    bool ok = true;
    const int n = port.toInt(&ok);
    // toInt() also fails on blank text, so blank is let through first. Five characters still leave
    // room for 99999, which the upper limit stops; a typed 0 fails the lower one.
    if (!port.isEmpty() && (!ok || n < 1 || n > 65535)) {
        desk_.modal.info(window(), QStringLiteral("ポートは1から65535までの数値にしてください（空白なら5432）。"));
        EditPort->setFocus();
        return false;
    }
    const QString ca = EditCaFile->text().trimmed();
    // A blank path stands for the default file and is not looked for. With verification off the
    // path goes unchecked, though store() still keeps it.
    if (TlsVerify->isChecked() && !ca.isEmpty() && !QFileInfo(ca).isFile()) {
        desk_.modal.info(window(), QStringLiteral("CA証明書のファイルが見つかりません。\n%1").arg(ca));
        EditCaFile->setFocus();
        return false;
    }
    return true;
}

// Collects the changed columns, writes them in one call, then takes the written values as the new
// base, so a second store() without edits writes nothing. If the write throws, the base stays and
// the same changes are found next time.
void TDatabaseChoice::store() {
    core::Params values;
    // Only what the librarian changed is written: 1 and 2 are stored kinds
    // that are not applied, and they stay while the choice is untouched.
    if (serverChosen() != loadedServer_) values.insert(QStringLiteral("PM2"), qint64(serverChosen() ? ServerKind : 0));
    const QString port = EditPort->text().trimmed();
    // A blank port is stored as null, not 0. Text that is no number would become 0 here, hence
    // fieldsOk() beforehand.
    const QVariant portValue = port.isEmpty() ? QVariant() : QVariant(port.toLongLong());
    const QString texts[] = {EditHost->text().trimmed(), port, EditDatabase->text().trimmed(), EditUser->text().trimmed()};
    const char* const columns[] = {"HostName", "portNo", "DataBaseName", "UserName"};
    // If only the port went from blank to 5433, values gets portNo as the number 5433 and nothing
    // for the other three columns. Blanks around a text as read count as a change, since texts is
    // trimmed.
    for (int i = 0; i < 4; ++i)
        if (texts[i] != loaded_.value(i)) values.insert(QLatin1String(columns[i]), i == 1 ? portValue : QVariant(texts[i]));
    // The TLS choice and the CA file's place: neither is a secret.
    const bool verify = TlsVerify->isChecked();
    const QString ca = EditCaFile->text().trimmed();
    if (verify != loadedVerify_) values.insert(QStringLiteral("PM8"), verify ? QVariant() : QVariant(qint64(1)));
    if (ca != loadedCaFile_) values.insert(QStringLiteral("PathName2"), ca.isEmpty() ? QVariant() : QVariant(ca));
    // No password is ever kept in the desk's files; one an older version
    // left there goes.
    if (hadPassword_) values.insert(QStringLiteral("UserPW"), QString());
    if (values.isEmpty()) return;
    desk_.library->settingsRecord().write(values);
    loadedServer_ = serverChosen();
    hadPassword_ = false;
    loaded_ = QStringList(std::begin(texts), std::end(texts));
    loadedVerify_ = verify;
    loadedCaFile_ = ca;
}

// The order of the checks counts: the table list matters only once the server has answered, and
// none only when tables are missing, where one sentence then replaces the list.
QString TDatabaseChoice::answerText(bool answered, const QString& message, const QStringList& missing, bool none) {
    if (!answered) return QStringLiteral("サーバーに接続できませんでした。\n") + message;
    if (missing.isEmpty()) return QStringLiteral("サーバーに接続できました。図書館の表がそろっています。");
    if (none)
        return QStringLiteral("サーバーに接続できました。図書館の表はまだありません"
                              "（kivo-library move で図書館を移してください）。");
    return QStringLiteral("サーバーに接続できました。足りない表があります: ") + missing.join(QStringLiteral(", "));
}

void TDatabaseChoice::testConnection() {
    if (!desk_.probeServer || !fieldsOk()) return;
    core::ServerSettings s;
    s.host = EditHost->text().trimmed();
    // A blank port becomes 0; fieldsOk() has refused a typed 0, so the two cannot be confused.
    s.port = EditPort->text().trimmed().toInt();
    s.database = EditDatabase->text().trimmed();
    s.user = EditUser->text().trimmed();
    s.verifyServer = TlsVerify->isChecked();
    s.caFile = EditCaFile->text().trimmed();
    LabelTest->setText(QStringLiteral("接続しています…"));
    // repaint() draws at once. The probe runs before control returns to the event loop, so
    // setText() alone would not show until the probe is over.
    LabelTest->repaint();
    const core::ServerProbe p = desk_.probeServer(s);
    const QString answer = answerText(p.answered, p.message, p.missingTables, p.holdsNoTables);
    LabelTest->setText(answer);
    if (p.answered && p.missingTables.isEmpty())
        desk_.modal.info(window(), answer);
    else
        desk_.modal.error(window(), answer);
}
