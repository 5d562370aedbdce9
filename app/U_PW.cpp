/*
 * Builds the code prompt once and refills it with the desk's default code whenever it is shown. It
 * judges no code itself. TPassChk::StartInt2 reads Edit1 after the window closes, by OK or
 * otherwise, so whatever text is left there is the answer.
 */
#include "app/U_PW.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "app/Desk.h"
#include "store/AccessCodes.h"
#include "ui/GuardDoing.h"
#include "ui/Widgets.h"

TPW::TPW(Desk& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("PW"));
    setWindowTitle(QStringLiteral("ユーザーパスワード入力"));
    // CustomizeWindowHint drops the default title bar buttons, so only those named here remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(345, 146);

    Label1 = new QLabel(QStringLiteral("４桁のパスワード（数値）を入れてください。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 12, 320, 24);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 38, 320, 24);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // A desk's own code has four digits, but the library's master code
    // (eight characters or more) opens any desk here too: the box takes it
    // whole.
    Edit1->setMaxLength(MaxCodeLength);
    ui::setStarEcho(Edit1);
    // Only a hint to input methods: letters typed on a keyboard still get in.
    Edit1->setInputMethodHints(Qt::ImhDigitsOnly);
    Edit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    Edit1->setGeometry(16, 78, 120, 30);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->setGeometry(230, 100, 100, 34);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TPW::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ui::guardDoing(desk_.modal, this, QStringLiteral("パスワードの既定値を読み込めませんでした。"), [&] {
        // Read before either widget changes: if this throws, label and box keep their earlier
        // texts.
        const QString code = AccessCodes::defaultCode(desk_.dm.FDConnectionHM);
        Label2->setText(QStringLiteral("パスワードの既定値は'") + code + QStringLiteral("'です。"));
        Edit1->setText(code);
    });
    // With the default selected, typing replaces it instead of adding to it.
    Edit1->selectAll();
    Edit1->setFocus();
    if (QScreen* s = screen()) {
        // move() places the frame's corner, so centring needs the size including title bar and
        // borders.
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}
