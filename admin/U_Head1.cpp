#include "admin/U_Head1.h"

#include <QComboBox>
#include "admin/U_Calendar.h"
#include "core/LibraryWrites.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/Renewal.h"
#include "admin/DatabaseChoice.h"
#include "admin/MarcPassword.h"
#include "ui/DeskServices.h"
#include "ui/ExportGridToExcel.h"
#include "ui/GuardDoing.h"
#include "ui/Widgets.h"

namespace {
constexpr int kLabelWidth = 190;

QLineEdit* field(QWidget* parent, const char* name, int maxLength, bool imeOff) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    if (imeOff) {
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        e->setInputMethodHints(Qt::ImhPreferLatin);
    }
    return e;
}

bool endsWithSeparator(const QString& path) {
    return path.endsWith(QDir::separator()) || path.endsWith(QLatin1Char('/'));
}

// The data folders of the previous generation of the system were named
// BOOK; their layout does not fit this version.
bool isOldGenerationPath(const QString& path) {
    const QString up = path.toUpper();
    if (up.contains(QStringLiteral("\\BOOK"))) return true;
    return QDir::separator() == QLatin1Char('/') && up.contains(QStringLiteral("/BOOK"));
}

QString integerText(const core::Row& r, const QString& column) {
    return r.isNull(column) ? QString() : QString::number(r.integer(column));
}
}  // namespace

THead1::THead1(DeskServices& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("Head1"));
    setWindowTitle(QStringLiteral("初期設定"));

    chooseFolder = [](QWidget* p, const QString& title, const QString& root) {
        QFileDialog d(p, title, root);
        d.setFileMode(QFileDialog::Directory);
        d.setOption(QFileDialog::ShowDirsOnly);
        // Where the toolkit draws its own chooser, folder names only: its
        // detail columns would show type names and dates in English.
        d.setViewMode(QFileDialog::List);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
        return d.selectedFiles().first();
    };

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 12);

    auto* Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* p1 = new QHBoxLayout(Panel1);
    ButtonCalendar = new QPushButton(QStringLiteral("休館日カレンダー・貸出規則"), Panel1);
    ButtonCalendar->setObjectName(QStringLiteral("ButtonCalendar"));
    ButtonCalendar->setAutoDefault(false);
    p1->addWidget(ButtonCalendar);
    Calendar = new TCalendar(desk_, this);
    connect(ButtonCalendar, &QPushButton::clicked, this, [this] { desk_.modal.exec(Calendar); });
    p1->addStretch();
    Button2 = new QPushButton(QStringLiteral("閉じる(&C)"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    Button2->setMinimumWidth(110);
    p1->addWidget(Button2);
    Panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    top->addWidget(Panel1);
    connect(Button2, &QPushButton::clicked, this, &THead1::Button2Click);

    auto* body = new QWidget(this);
    auto* g = new QGridLayout(body);
    g->setContentsMargins(20, 8, 20, 0);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(8);
    g->setColumnMinimumWidth(0, kLabelWidth);
    g->setColumnStretch(3, 1);
    top->addWidget(body);

    int row = 0;
    // The organisation name printed on the reports; a record without it
    // counts as new and loses its settings at the next start.
    g->addWidget(ui::namedLabel(body, "Label19", nameFieldCaption()), row, 0);
    RDBEdit3 = field(body, "RDBEdit3", 100, false);
    RDBEdit3->setMinimumWidth(360);
    g->addWidget(RDBEdit3, row++, 1, 1, 3);

    g->addWidget(ui::namedLabel(body, "Label6", QStringLiteral("西暦年度")), row, 0);
    RDBEdit1 = field(body, "RDBEdit1", 0, true);
    RDBEdit1->setFixedWidth(80);
    g->addWidget(RDBEdit1, row, 1);
    g->addWidget(ui::namedLabel(body, "Label8", QStringLiteral("年")), row++, 2);

    g->addWidget(ui::namedLabel(body, "Label7", QStringLiteral("図書貸出期間")), row, 0);
    RDBEdit9 = field(body, "RDBEdit9", 4, true);
    RDBEdit9->setFixedWidth(80);
    g->addWidget(RDBEdit9, row, 1);
    g->addWidget(ui::namedLabel(body, "Label12", QStringLiteral("日")), row++, 2);

    g->addWidget(ui::namedLabel(body, "Label16", QStringLiteral("貸出図書数")), row, 0);
    RDBEdit11 = field(body, "RDBEdit11", 4, true);
    RDBEdit11->setFixedWidth(80);
    g->addWidget(RDBEdit11, row++, 1);
    // 延滞中の本の延長 beside 延長回数: the window fits 1024×768 with the
    // server's fields shown.
    addRenewalLimitRow(g, row, body);
    addOverdueRenewalRow(g, row++, body);
    // Beside 西暦年度 and 図書貸出期間 (rows 1 and 2), so that the window
    // keeps its height.
    addHoldShelfRows(g, 1, 2, body);

    // The embargo row appears once its library-wide value has been loaded.
    Panel2 = new QWidget(body);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    {
        auto* h = new QHBoxLayout(Panel2);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        QLabel* l5 = ui::namedLabel(Panel2, "Label5", embargoFieldCaption());
        l5->setFixedWidth(kLabelWidth);
        h->addWidget(l5);
        RDBEdit2 = field(Panel2, "RDBEdit2", 4, false);
        RDBEdit2->setFixedWidth(80);
        h->addWidget(RDBEdit2);
        h->addWidget(ui::namedLabel(Panel2, "Label13", QStringLiteral("日")));
        h->addStretch();
    }
    QSizePolicy keep = Panel2->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    Panel2->setSizePolicy(keep);
    g->addWidget(Panel2, row++, 0, 1, 4);

    g->addWidget(ui::namedLabel(body, "Label9", QStringLiteral("ユーザパスワード")), row, 0);
    RDBEdit7 = field(body, "RDBEdit7", 4, false);
    ui::setStarEcho(RDBEdit7);
    RDBEdit7->setEchoMode(QLineEdit::Password);
    RDBEdit7->setFixedWidth(80);
    g->addWidget(RDBEdit7, row, 1);
    g->addWidget(ui::namedLabel(body, "Label11", QStringLiteral("4桁のパスワード（数値）を入れてください。")), row++, 2, 1, 2);
    // The code is kept only as a slow hash: it cannot be shown, only replaced.
    RDBEdit7->setPlaceholderText(QStringLiteral("変更時のみ"));
    g->addWidget(ui::namedLabel(body, "Label18", QStringLiteral("保存したパスワードは表示しません。変更するときだけ入れてください。")), row++, 1, 1, 3);

    // The database kind: the data path panel belongs to the file.
    DatabaseChoice = new TDatabaseChoice(desk_, body);
    g->addWidget(DatabaseChoice, row++, 0, 1, 4);

    Panel3 = new QFrame(body);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    static_cast<QFrame*>(Panel3)->setFrameShape(QFrame::StyledPanel);
    {
        auto* pg = new QGridLayout(Panel3);
        pg->setContentsMargins(8, 8, 8, 8);
        pg->setHorizontalSpacing(10);
        pg->addWidget(ui::namedLabel(Panel3, "Label10", QStringLiteral("データパス名")), 0, 0);
        RDBEdit8 = field(Panel3, "RDBEdit8", 0, true);
        RDBEdit8->setMinimumWidth(360);
        pg->addWidget(RDBEdit8, 0, 1);
        Button3 = new QPushButton(QStringLiteral("参照"), Panel3);
        Button3->setObjectName(QStringLiteral("Button3"));
        Button3->setAutoDefault(false);
        connect(Button3, &QPushButton::clicked, this, &THead1::Button3Click);
        pg->addWidget(Button3, 0, 2);
#ifdef Q_OS_WIN
        const QString local = QStringLiteral("例1）ローカルパスの場合　C:\\KivoBook\\");
        const QString network = QStringLiteral("例2）ネットワークの場合　\\\\ネットワークパス名\\KivoBook\\");
        const QString mapped = QStringLiteral("ただし、ネットワークドライブの割り当て(Z:など)を行う方法もあります。");
#else
        // The examples in this system's own paths.
        const QString local = QStringLiteral("例1）ローカルパスの場合　") + desk_.libraryPlace.defaultFolder();
        const QString network = QStringLiteral("例2）ネットワークの場合　/mnt/ネットワークパス名/KivoBook/");
        const QString mapped = QStringLiteral("ただし、ネットワーク共有をマウントして(/mnt/…など)指定します。");
#endif
        pg->addWidget(ui::namedLabel(Panel3, "Label15", local), 1, 1, 1, 2);
        pg->addWidget(ui::namedLabel(Panel3, "Label14", network), 2, 1, 1, 2);
        pg->addWidget(ui::namedLabel(Panel3, "Label17", mapped), 3, 1, 1, 2);
        pg->setColumnStretch(1, 1);
    }
    g->addWidget(Panel3, row++, 0, 1, 4);
    connect(DatabaseChoice, &TDatabaseChoice::kindChanged, this, [this](bool server) {
        Panel3->setVisible(!server);
        // The note on a new data folder is the file's, not the server's.
        Label4->setVisible(!server);
        // The server's block is taller than the file's: the window takes
        // the height of the choice shown, and stays on the screen; once the
        // layouts have taken in the blocks shown and hidden.
        if (isVisible()) QMetaObject::invokeMethod(this, [this] { fitToScreen(); }, Qt::QueuedConnection);
    });

    Label4 = ui::namedLabel(body, "Label4", QString());
    Label4->setWordWrap(true);
    {
        QPalette p = Label4->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        Label4->setPalette(p);
    }
    g->addWidget(Label4, row++, 0, 1, 4);

    Label1 = ui::namedLabel(body, "Label1", QString());
    g->addWidget(Label1, row++, 0, 1, 4);
    g->addWidget(ui::namedLabel(body, "Label2", QStringLiteral("ユーザーID")), row, 0);
    DBEdit1 = field(body, "DBEdit1", 0, false);
    DBEdit1->setFocusPolicy(Qt::ClickFocus);  // not in the tab order
    g->addWidget(DBEdit1, row++, 1, 1, 3);
    g->addWidget(ui::namedLabel(body, "Label3", QStringLiteral("パスワード")), row, 0);
    DBEdit2 = field(body, "DBEdit2", 0, false);
    DBEdit2->setFocusPolicy(Qt::ClickFocus);
    g->addWidget(DBEdit2, row++, 1, 1, 3);
    hideMarcPassword(body, g, row);

    // The counter's sounds, a setting of this workstation, on one row with
    // the other one: where this desk writes its exports and saved prints.
    CheckSound = new QCheckBox(QStringLiteral("音を鳴らす"), body);
    CheckSound->setObjectName(QStringLiteral("CheckSound"));
    CheckSound->setToolTip(QStringLiteral("貸出・返却と、受け付けられなかった読み取りを音で知らせます。"));
    CheckSound->setChecked(true);
    addExportFolderRow(g, row++, body);

    setTabOrder(RDBEdit3, RDBEdit1);
    setTabOrder(RDBEdit1, RDBEdit9);
    setTabOrder(RDBEdit9, RDBEdit11);
    setTabOrder(RDBEdit11, RDBEdit2);
    setTabOrder(RDBEdit2, RDBEdit7);
    setTabOrder(RDBEdit7, RDBEdit8);
    setTabOrder(RDBEdit8, Button3);
    setTabOrder(Button3, Button2);
    setTabOrder(RDBEdit11, RenewalLimit);
    setTabOrder(RenewalLimit, OverdueRenewal);
    setTabOrder(OverdueRenewal, RDBEdit2);

    RDBEdit7->installEventFilter(this);
    RDBEdit8->installEventFilter(this);
}

void THead1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
    FormActivate();
    // The texts set just now take more room than the empty labels had.
    fitToScreen();
    if (RDBEdit3->text().trimmed().isEmpty())
        RDBEdit3->setFocus();
    else
        RDBEdit1->setFocus();
}

void THead1::fitToScreen() {
    layout()->activate();
    adjustSize();
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        // A window taller than the screen keeps its top bar (閉じる) in reach.
        if (frame.top() < s->availableGeometry().top()) frame.moveTop(s->availableGeometry().top());
        move(frame.topLeft());
    }
}

void THead1::FormShow() {
    // The panel of the library file; FormActivate hides it for a server.
    Panel3->show();
    Label1->setText(QStringLiteral("日書連MARCを使う場合は\nユーザIDとパスワードを入れてください。"));
}

void THead1::loadSound() {
    ui::guardDoing(desk_.modal, this, QStringLiteral("設定を読み込めませんでした。"),
                   [&] { CheckSound->setChecked(desk_.library->settingsRecord().soundOn()); });
}

void THead1::storeSound() {
    if (CheckSound->isChecked() == desk_.library->settingsRecord().soundOn()) return;
    desk_.library->settingsRecord().setSoundOn(CheckSound->isChecked());
    desk_.sounds.setEnabled(CheckSound->isChecked());
}

void THead1::FormActivate() {
    loadSound();
    Label4->setText(QStringLiteral("指定した場所にデータフォルダがない場合は、\n新規にデータフォルダが作成されます。"));
    ui::guardDoing(desk_.modal, this, QStringLiteral("設定を読み込めませんでした。"), [&] {
        const std::optional<core::Row> head = desk_.library->settingsRecord().read(
            {QStringLiteral("meisyou"), QStringLiteral("nendo"), QStringLiteral("PM1"), QStringLiteral("kashisuu"),
             QStringLiteral("PM4"), QStringLiteral("PathName1"), QStringLiteral("PathName3"),
             QStringLiteral("PathName4")});
        const core::Row r = head.value_or(core::Row());
        const bool have = head.has_value();
        RDBEdit3->setText(have ? r.text(QStringLiteral("meisyou")) : QString());
        RDBEdit1->setText(have ? integerText(r, QStringLiteral("nendo")) : QString());
        RDBEdit9->setText(have ? integerText(r, QStringLiteral("PM1")) : QString());
        RDBEdit11->setText(have ? integerText(r, QStringLiteral("kashisuu")) : QString());
        RDBEdit2->setText(have ? integerText(r, QStringLiteral("PM4")) : QString());
        // The stored code is a slow hash: the field starts empty, and only a
        // code typed into it replaces the stored one.
        RDBEdit7->clear();
        QString path = have ? r.text(QStringLiteral("PathName1")) : QString();
        if (path.isEmpty()) path = desk_.libraryPlace.defaultFolder();
        RDBEdit8->setText(path);
        DBEdit1->setText(have ? r.text(QStringLiteral("PathName3")) : QString());
        // The 日書連MARC password is never shown nor kept in HM.db3 (see below).
        loadMarcPassword(have ? r.text(QStringLiteral("PathName4")) : QString());

        // The embargo days in force are the library's, shared by every desk.
        Panel2->hide();
        const std::optional<qint64> embargo = desk_.library->options().embargoDays();
        RDBEdit2->setText(embargo ? QString::number(*embargo) : QString());
        storedEmbargo_ = RDBEdit2->text();
        Panel2->show();

        // What is shown now is what a field holds until the librarian
        // changes it; only a changed field is written back.
        stored_.clear();
        for (QLineEdit* f : {RDBEdit3, RDBEdit1, RDBEdit9, RDBEdit11, RDBEdit2, RDBEdit7, RDBEdit8, DBEdit1, DBEdit2})
            stored_.insert(f, f->text());
        // A default path the record does not hold yet is stored on closing.
        if (!have || r.text(QStringLiteral("PathName1")).isEmpty()) stored_.insert(RDBEdit8, QString());
        loadRenewalLimit();
        loadOverdueRenewal();
        loadExportFolder();
        loadHoldShelf();
        DatabaseChoice->load();
        Panel3->setVisible(!DatabaseChoice->serverChosen());
        Label4->setVisible(!DatabaseChoice->serverChosen());
    });
}

void THead1::keyPressEvent(QKeyEvent* e) {
    // Enter moves on to the next field.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        e->accept();
        return;
    }
    // The window has no cancel: Escape neither stores nor closes.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool THead1::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusOut && !checking_) {
        // Only a move to another control of this window counts as leaving
        // the field, not a message box or another window taking the focus.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) {
            if (watched == RDBEdit7) RDBEdit7Exit();
            if (watched == RDBEdit8) RDBEdit8Exit();
        }
    }
    return QDialog::eventFilter(watched, e);
}

bool THead1::changed(QLineEdit* field) const { return field->text() != stored_.value(field); }

namespace {
bool fourDigits(const QString& t) {
    if (t.size() != 4) return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}
}  // namespace

bool THead1::accessCodeOk() {
    const QString t = RDBEdit7->text();
    // An empty field keeps the stored code; a typed one has four digits,
    // the form in which it can be typed at start-up.
    if (!changed(RDBEdit7) || t.isEmpty() || fourDigits(t)) return true;
    checking_ = true;
    desk_.modal.info(this, QStringLiteral("空白にするか【４桁】にしてください。"));
    RDBEdit7->clear();
    RDBEdit7->setFocus();
    checking_ = false;
    return false;
}

bool THead1::dataPathOk() {
    if (!isOldGenerationPath(RDBEdit8->text())) return true;
    checking_ = true;
    desk_.modal.info(this, QStringLiteral("このデータパス名は改訂6版用のものですので、使用できません。"));
    RDBEdit8->setFocus();
    checking_ = false;
    return false;
}

bool THead1::nameOk() {
    if (!RDBEdit3->text().trimmed().isEmpty()) return true;
    checking_ = true;
    desk_.modal.info(this, QStringLiteral("学校名・図書館名を入力してください。"));
    RDBEdit3->setFocus();
    checking_ = false;
    return false;
}

void THead1::RDBEdit7Exit() { accessCodeOk(); }
void THead1::RDBEdit8Exit() { dataPathOk(); }

bool THead1::storeRecord() {
    core::Params values;
    struct NumberField {
        QLineEdit* edit;
        const char* column;
        bool count;  // days or books: never negative
    };
    const NumberField numbers[] = {{RDBEdit1, "nendo", false}, {RDBEdit9, "PM1", true}, {RDBEdit11, "kashisuu", true},
                                   {RDBEdit2, "PM4", true}};
    for (const NumberField& f : numbers) {
        if (!changed(f.edit)) continue;
        const QString t = f.edit->text().trimmed();
        if (t.isEmpty()) {
            values.insert(QLatin1String(f.column), QVariant());
            continue;
        }
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        if (!ok) {
            desk_.modal.error(this, QStringLiteral("'%1' は有効な整数値ではありません").arg(f.edit->text()));
            f.edit->setFocus();
            return false;
        }
        if (f.count && n < 0) {
            desk_.modal.error(this, QStringLiteral("0以上の数値を入れてください。"));
            f.edit->setFocus();
            return false;
        }
        values.insert(QLatin1String(f.column), n);
    }
    struct TextField {
        QLineEdit* edit;
        const char* column;
    };
    const TextField texts[] = {{RDBEdit3, "meisyou"}, {RDBEdit8, "PathName1"}, {DBEdit1, "PathName3"}};
    for (const TextField& f : texts)
        if (changed(f.edit)) values.insert(QLatin1String(f.column), f.edit->text());
    // A typed code (four digits, checked above) is kept only as its slow hash.
    const bool newCode = changed(RDBEdit7) && !RDBEdit7->text().isEmpty();
    if (marcPasswordInClear_) values.insert(QStringLiteral("PathName4"), QVariant());
    storeMarcPassword();
    desk_.library->settingsRecord().write(values);
    if (newCode) desk_.library->settingsRecord().setDeskCode(RDBEdit7->text());
    // The typed code does not stay in the window once it is stored.
    if (newCode) RDBEdit7->clear();
    for (auto it = stored_.begin(); it != stored_.end(); ++it) it.value() = it.key()->text();
    marcPasswordInClear_ = false;
    return true;
}

void THead1::Button3Click() {
    ui::guardDoing(desk_.modal, this, QStringLiteral("設定を保存できませんでした。"), [&] {
        const QString crlf = QStringLiteral("\r\n");
        const QString question = QStringLiteral(" 現在のデータパス名は") + crlf + RDBEdit8->text() + crlf +
                                 QStringLiteral("です。") + crlf + crlf +
                                 QStringLiteral("必ず、現在のデータパス名をメモしてから、この処理を実行してください。");
        if (!desk_.modal.ask(this, question)) return;
        QString dir = chooseFolder(this, QStringLiteral("KivoBookフォルダの選択"), QDir::rootPath());
        if (dir.isEmpty()) return;
        // Stored as a data path: with its final separator, as closing
        // stores it, so the library file lies inside the folder.
        dir = QDir::toNativeSeparators(QDir::cleanPath(dir));
        if (!endsWithSeparator(dir)) dir += QDir::separator();
        RDBEdit8->setText(dir);
        storeRecord();
    });
}

void THead1::Button2Click() {
    ui::guardDoing(desk_.modal, this, QStringLiteral("設定を保存できませんでした。"), [&] {
        // The field checks also stand when the field was never left.
        if (!accessCodeOk() || !dataPathOk() || !nameOk() || !DatabaseChoice->fieldsOk()) return;
        if (!storeRecord()) return;
        storeSound();
        DatabaseChoice->store();

        QString path = RDBEdit8->text();
        if (!path.isEmpty() && !endsWithSeparator(path)) path += QDir::separator();

        // The library-wide value is written only when changed here, so that
        // closing never undoes what another desk set meanwhile.
        // 延長回数 likewise, and never when it could not be read. Both in
        // one write.
        core::SharedSettingsChange change;
        if (RDBEdit2->text() != storedEmbargo_) {
            const QString days = RDBEdit2->text().trimmed();
            change.embargoChanged = true;
            change.embargoDays = days.isEmpty() ? std::nullopt : std::optional<qint64>(days.toLongLong());
        }
        if (storedRenewalLimit_ >= 0 && RenewalLimit->value() != storedRenewalLimit_) change.renewalLimit = RenewalLimit->value();
        // 延滞中の本の延長, as the renewal limit: only a change made here.
        if (storedOverdueRenewal_ >= 0 && OverdueRenewal->currentIndex() != storedOverdueRenewal_)
            change.overdueRenewal = OverdueRenewal->currentIndex() == 0;
        core::storeSharedSettings(*desk_.library, change);
        storedEmbargo_ = RDBEdit2->text();
        if (change.renewalLimit) storedRenewalLimit_ = *change.renewalLimit;
        if (change.overdueRenewal) storedOverdueRenewal_ = OverdueRenewal->currentIndex();
        storeExportFolder();
        storeHoldShelf();

        // A desk on a server has no library file to make.
        if (DatabaseChoice->serverChosen()) {
            accept();
            return;
        }
        if (!QFile::exists(path + desk_.libraryPlace.fileName)) {
            if (!desk_.modal.askDefaultNo(this, QStringLiteral("データパス名で指定した場所に新しいデータフォルダが作成されます"),
                                 ui::MsgKind::Warning))
                return;
            // What the question promises: the folder is there for the
            // library database when the main window opens it, and only
            // this answer lets the desk create the library there.
            desk_.libraryPlace.createFolders(path);
            desk_.libraryPlace.permitNew(path);
        }
        // Only a window that closes hands its path to the desk: after "いいえ"
        // the desk stays where it was.
        desk_.settings.dataPath = path;

        // The path with its separator and the database kind; a record that
        // holds both already is left as it is. A desk on a server that is
        // given its file again gets the file's kind.
        const qint64 kind = desk_.settings.onServer() ? 0 : desk_.settings.dbKind;
        core::SettingsRecord& record = desk_.library->settingsRecord();
        const std::optional<core::Row> now = record.read({QStringLiteral("PathName1"), QStringLiteral("PM2")});
        if (!now || now->text(0) != path || now->isNull(QStringLiteral("PM2")) || now->integer(1) != kind)
            record.write({{QStringLiteral("PathName1"), path}, {QStringLiteral("PM2"), kind}});
        RDBEdit8->setText(path);
        stored_.insert(RDBEdit8, path);
        accept();
    });
}

void THead1::reject() { Button2Click(); }

// ---------------------------------------------------------------- 延長回数

void THead1::addRenewalLimitRow(QGridLayout* grid, int row, QWidget* body) {
    grid->addWidget(ui::namedLabel(body, "Label20", QStringLiteral("延長回数")), row, 0);
    RenewalLimit = new QSpinBox(body);
    RenewalLimit->setObjectName(QStringLiteral("RenewalLimit"));
    RenewalLimit->setRange(0, core::MaxRenewalLimit);
    RenewalLimit->setValue(core::DefaultRenewalLimit);
    RenewalLimit->setFixedWidth(80);
    grid->addWidget(RenewalLimit, row, 1);
    grid->addWidget(ui::namedLabel(body, "Label21", QStringLiteral("回（0回で延長しない）")), row, 2);
}

// ---------------------------------------------------------------- 保存先フォルダ

void THead1::addExportFolderRow(QGridLayout* grid, int row, QWidget* body) {
    grid->addWidget(ui::namedLabel(body, "Label23", QStringLiteral("保存先フォルダ")), row, 0);
    ExportFolder = new QLineEdit(body);
    ExportFolder->setObjectName(QStringLiteral("ExportFolder"));
    ExportFolder->setToolTip(QStringLiteral("エクセル出力とPDF保存のファイルを置くフォルダ（この端末の設定）。\n"
                                            "空欄ならドキュメントフォルダに保存します。"));
    grid->addWidget(ExportFolder, row, 1, 1, 2);
    Button5 = new QPushButton(QStringLiteral("参照"), body);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->setAutoDefault(false);
    connect(Button5, &QPushButton::clicked, this, [this] {
        const QString start = ExportFolder->text().isEmpty() ? ui::documentsFolder() : ExportFolder->text();
        const QString dir = chooseFolder(this, QStringLiteral("保存先フォルダの選択"), start);
        if (!dir.isEmpty()) ExportFolder->setText(QDir::toNativeSeparators(QDir::cleanPath(dir)));
    });
    auto* end = new QWidget(body);
    auto* h = new QHBoxLayout(end);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    h->addWidget(Button5);
    h->addWidget(CheckSound);
    h->addStretch();
    grid->addWidget(end, row, 3);
}

void THead1::loadExportFolder() {
    exportFolderLoaded_ = false;
    ExportFolder->setPlaceholderText(ui::documentsFolder());
    storedExportFolder_ = desk_.library->options().exportFolder();
    ExportFolder->setText(storedExportFolder_);
    exportFolderLoaded_ = true;
}

void THead1::storeExportFolder() {
    const QString folder = ExportFolder->text().trimmed();
    if (!exportFolderLoaded_ || folder == storedExportFolder_) return;
    desk_.library->options().storeExportFolder(folder);
    storedExportFolder_ = folder;
}

// ---------------------------------------------------------------- 延滞中の本の延長

void THead1::addOverdueRenewalRow(QGridLayout* grid, int row, QWidget* body) {
    auto* box = new QWidget(body);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(12, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(ui::namedLabel(box, "Label22", QStringLiteral("延滞中の本の延長")));
    OverdueRenewal = new QComboBox(box);
    OverdueRenewal->setObjectName(QStringLiteral("OverdueRenewal"));
    OverdueRenewal->addItems({QStringLiteral("許可する"), QStringLiteral("許可しない")});
    OverdueRenewal->setToolTip(QStringLiteral("返却期限を過ぎた本を延長できるかどうか。すべての貸出端末に共通です。"));
    h->addWidget(OverdueRenewal);
    h->addStretch();
    grid->addWidget(box, row, 3);
}

void THead1::loadOverdueRenewal() {
    storedOverdueRenewal_ = -1;
    storedOverdueRenewal_ = desk_.library->options().overdueRenewal() ? 0 : 1;
    OverdueRenewal->setCurrentIndex(storedOverdueRenewal_);
}


void THead1::loadRenewalLimit() {
    // Unknown until read: a failed read leaves nothing to write at closing.
    storedRenewalLimit_ = -1;
    storedRenewalLimit_ = desk_.library->renewals().limit();
    RenewalLimit->setValue(storedRenewalLimit_);
}

// ---------------------------------------------------------------- 取り置き, 保存期間

void THead1::addHoldShelfRows(QGridLayout* grid, int holdRow, int keepRow, QWidget* body) {
    auto rowBox = [&](int row) {
        auto* box = new QWidget(body);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(24, 0, 0, 0);
        h->setSpacing(8);
        grid->addWidget(box, row, 3);
        return std::make_pair(box, h);
    };
    auto [holdBox, hold] = rowBox(holdRow);
    hold->addWidget(ui::namedLabel(holdBox, "Label26", QStringLiteral("取り置き日数")));
    HoldDays = new QSpinBox(holdBox);
    HoldDays->setObjectName(QStringLiteral("HoldDays"));
    HoldDays->setRange(0, 60);
    HoldDays->setValue(7);
    HoldDays->setFixedWidth(70);
    hold->addWidget(HoldDays);
    hold->addWidget(ui::namedLabel(holdBox, "Label27", QStringLiteral("日（休館日も数え、期限は開館日）")));
    hold->addStretch(1);

    auto [keepBox, keep] = rowBox(keepRow);
    keep->addWidget(ui::namedLabel(keepBox, "Label28", QStringLiteral("貸出記録の保存期間")));
    KeepDays = new QLineEdit(keepBox);
    KeepDays->setObjectName(QStringLiteral("KeepDays"));
    KeepDays->setMaxLength(5);
    KeepDays->setValidator(new QIntValidator(1, 99999, KeepDays));
    KeepDays->setFixedWidth(70);
    keep->addWidget(KeepDays);
    keep->addWidget(ui::namedLabel(keepBox, "Label29", QStringLiteral("日（空欄：消去しない）")));
    keep->addStretch(1);
}

void THead1::loadHoldShelf() {
    // Unknown until read: a failed read leaves nothing to write at closing.
    holdShelfLoaded_ = false;
    core::HoldShelf& shelf = desk_.library->holdShelf();
    storedHoldDays_ = shelf.holdDays();
    const std::optional<int> keep = shelf.keepDays();
    storedKeepDays_ = keep ? QString::number(*keep) : QString();
    HoldDays->setValue(storedHoldDays_);
    KeepDays->setText(storedKeepDays_);
    holdShelfLoaded_ = true;
}

void THead1::storeHoldShelf() {
    // Written only when changed here, so that closing never undoes what
    // another desk set meanwhile.
    if (!holdShelfLoaded_) return;
    core::HoldShelf& shelf = desk_.library->holdShelf();
    if (HoldDays->value() != storedHoldDays_) {
        shelf.storeHoldDays(HoldDays->value());
        storedHoldDays_ = HoldDays->value();
    }
    const QString keep = KeepDays->text().trimmed();
    if (keep != storedKeepDays_) {
        shelf.storeKeepDays(keep.isEmpty() ? std::nullopt : std::optional<int>(keep.toInt()));
        storedKeepDays_ = keep;
    }
}

// ---- The 日書連MARC password --------------------------------------------------
// The desk itself never uses it. The box is masked and never shows a kept
// password; what is typed there goes into the system's keyring where one
// runs, and nowhere otherwise (never into HM.db3); the window says which.
void THead1::hideMarcPassword(QWidget* body, QGridLayout* g, int& row) {
    DBEdit2->setEchoMode(QLineEdit::Password);
    MarcNote = ui::namedLabel(body, "MarcNote", marc::notKeptNote());
    g->addWidget(MarcNote, row++, 1, 1, 3);
}

void THead1::loadMarcPassword(const QString& inClear) {
    DBEdit2->clear();
    keyring_ = marc::keyringRuns();
    MarcNote->setText(keyring_ ? marc::keptNote() : marc::notKeptNote());
    DBEdit2->setPlaceholderText(keyring_ ? QStringLiteral("変更時のみ") : QString());
    // A password an older version kept in the clear goes at the next
    // closing, into the keyring when there is one.
    marcPasswordInClear_ = !inClear.isEmpty();
    marcPasswordFromBefore_ = keyring_ ? inClear : QString();
}

void THead1::storeMarcPassword() {
    const QString typed = DBEdit2->text();
    const QString password = !typed.isEmpty() ? typed : marcPasswordFromBefore_;
    DBEdit2->clear();
    marcPasswordFromBefore_.clear();
    if (password.isEmpty() || !keyring_) return;
    QString why;
    if (!marc::keep(password, &why))
        desk_.modal.info(this, QStringLiteral("日書連MARCのパスワードをキーリングに保存できませんでした。\n") + why);
}
