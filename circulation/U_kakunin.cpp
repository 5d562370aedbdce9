#include "circulation/U_kakunin.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/DeskServices.h"

Tkakunin::Tkakunin(DeskServices& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("kakunin"));
    setWindowTitle(QStringLiteral("貸出確認"));
    setAutoFillBackground(true);

    Label1 = new QLabel(QStringLiteral("貸出処理が完了しました。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont f = Label1->font();
    // Meiryo on the desks; the IPAex and Noto faces where it is missing.
    f.setFamilies({QStringLiteral("メイリオ"), QStringLiteral("Meiryo"), QStringLiteral("IPAexGothic"),
                   QStringLiteral("Noto Sans CJK JP")});
    f.setPointSize(21);
    Label1->setFont(f);

    BitBtn1 = new QPushButton(QStringLiteral("はい(&Y)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setMinimumSize(140, 40);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 24, 30, 20);
    layout->setSpacing(20);
    layout->addWidget(Label1, 1);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    setMinimumSize(520, 240);
}

void Tkakunin::showMessage(const QString& text, const QColor& background, QWidget* from) {
    // At the counter the confirmation shows in the circulation window's
    // message strip, so the keyboard stays with the scan box.
    if (desk_.modal.confirmInStrip(from, text, background, objectName())) return;
    Label1->setText(text);
    QPalette p = palette();
    p.setColor(QPalette::Window, background);
    setPalette(p);
    desk_.modal.execPassingScans(this, from);
}

void Tkakunin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return;
    // Must precede the centring, which needs the final size; the minimum of 520 by 240 still
    // holds.
    adjustSize();
    // Centred on the screen the desk works on.
    if (QScreen* s = screen()) {
        // The frame counts too: one of 520 by 240 in an available area of 1920 by 1040 starts at
        // (700, 400).
        QRect g = frameGeometry();
        g.moveCenter(s->availableGeometry().center());
        move(g.topLeft());
    }
    BitBtn1->setDefault(true);
    BitBtn1->setFocus();
}
