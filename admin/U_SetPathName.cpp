/*
 * Lets the librarian enter the library's folder, and carries the answer through both the running
 * settings and the stored settings record. Each showing fills the field from PathName1 in that
 * record. Closing with Button1 first settles whether a new library may be made there, then updates
 * the settings, the folders and the record, and accepts. Cancelling stores no path; it raises the
 * quit request and rejects.
 */
#include "admin/U_SetPathName.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <QDir>
#include <QFileInfo>

#include "ui/DeskServices.h"
#include "ui/GuardDoing.h"

TSetPathName::TSetPathName(DeskServices& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("SetPathName"));
    setWindowTitle(QStringLiteral("SetPathName"));

    Label1 = new QLabel(QStringLiteral("データパス名"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMinimumWidth(420);
    Label2 = new QLabel(QStringLiteral("設定例"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
#ifdef Q_OS_WIN
    Label4 = new QLabel(QStringLiteral("C:¥Kivobook¥"), this);
    Label3 = new QLabel(QStringLiteral("¥¥ネットワーク論理パス名¥Kivobook¥"), this);
#else
    // The examples in this system's own separator.
    Label4 = new QLabel(desk_.libraryPlace.defaultFolder(), this);
    Label3 = new QLabel(QStringLiteral("/mnt/ネットワーク論理パス名/Kivobook/"), this);
#endif
    Label4->setObjectName(QStringLiteral("Label4"));
    Label3->setObjectName(QStringLiteral("Label3"));

    Button1 = new QPushButton(QStringLiteral("閉じる"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // With autoDefault off on both buttons, Enter in the path field presses neither, so a
    // half-typed path is not stored by accident.
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TSetPathName::Button1Click);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("キャンセル"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TSetPathName::BitBtn1Click);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DBEdit1, 0, 1, 1, 3);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Label4, 1, 1, 1, 3);
    grid->addWidget(Label3, 2, 1, 1, 3);
    grid->setRowMinimumHeight(3, 8);
    grid->addWidget(Button1, 4, 2);
    grid->addWidget(BitBtn1, 4, 3);
    grid->setColumnStretch(1, 1);
}

void TSetPathName::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ui::guardDoing(desk_.modal, this, QStringLiteral("設定を読み込めませんでした。"), [&] {
        // Read at every showing, because the dialog object can be shown again: text left from a
        // cancelled attempt is replaced by the stored path.
        DBEdit1->setText(desk_.library->settingsRecord().text(QStringLiteral("PathName1")));
    });
    DBEdit1->setFocus();
}

void TSetPathName::keyPressEvent(QKeyEvent* e) {
    // Escape is the cancel button, as on the desk's other systems.
    if (e->key() == Qt::Key_Escape) {
        // Goes through the button so that BitBtn1Click sets quitRequest; QDialog's own handling of
        // Escape would only reject.
        BitBtn1->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TSetPathName::Button1Click() {
    ui::guardDoing(desk_.modal, this, QStringLiteral("データパスを保存できませんでした。"), [&] {
        const QString path = DBEdit1->text();
        // A new library only where the librarian asks for one: a folder
        // without the library file (an empty mount point, a mistyped
        // path) is otherwise left as it is.
        if (!newLibraryAgreed(path)) return;
        // From here the order matters: accept() comes last, so an exception in an earlier step
        // leaves the dialog unaccepted.
        desk_.settings.dataPath = path;
        // Folders that cannot be made are no error here: the connection
        // step reports the path when it fails.
        desk_.libraryPlace.createFolders(path);
        desk_.library->settingsRecord().write({{QStringLiteral("PathName1"), path}});
        accept();
    });
}

// Works on a copy of the path, closed with a separator so the file name can be appended: "/data"
// is checked as "/data/" plus the file name, while "/data/" stays as it is. Either slash counts as
// an ending.
bool TSetPathName::newLibraryAgreed(const QString& path) {
    QString folder = path;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QDir::separator();
    // An empty path passes without a question; tested first, since the bare file name would be
    // looked up in the current directory.
    if (folder.isEmpty() || QFileInfo::exists(folder + desk_.libraryPlace.fileName)) return true;
    if (!desk_.modal.askDefaultNo(this, desk_.libraryPlace.createHereQuestion + QLatin1Char('\n') + folder + desk_.libraryPlace.fileName,
                         ui::MsgKind::Warning)) {
        DBEdit1->setFocus();
        return false;
    }
    // Reached only after a yes, so an existing library or an empty path grants no permission.
    desk_.libraryPlace.permitNew(folder);
    return true;
}

void TSetPathName::BitBtn1Click() {
    // Set before reject(), so the request already stands when the dialog finishes.
    desk_.settings.quitRequest = true;
    reject();
}
