/*
 * Lets the user pick two days and hands them back as text. The constructor builds and wires the
 * widgets once; each showing then runs showEvent, which has FormShow reset both boxes and then
 * centres the window. Both buttons end in done, which copies the boxes into startText_ and
 * endText_, and startDate and endDate parse those texts, not the boxes, so the range is read after
 * the dialog has closed.
 */
#include "printing/U_SetRenge1.h"

#include <QDateEdit>

#include "ui/DateBox.h"
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/DeskServices.h"

const QString TSetRenge1::ShortDateFormat = QStringLiteral("yyyy/MM/dd");

TSetRenge1::TSetRenge1(DeskServices& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("SetRenge1"));
    setWindowTitle(QStringLiteral("期日の範囲"));

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto picker = [this](const char* name) {
        // A date typed whole keeps the year typed (ui::DateBox); Tab
        // reaches the box here, as the dialog's only entries are dates.
        auto* d = new ui::DateBox(this);
        d->setObjectName(QLatin1String(name));
        d->setFocusPolicy(Qt::StrongFocus);
        d->setDisplayFormat(ShortDateFormat);
        d->setMinimumWidth(130);
        return d;
    };
    Label1 = label("Label1", QStringLiteral("開始期日"));
    DateEdit1 = picker("DateEdit1");
    Label3 = label("Label3", QStringLiteral("～"));
    Label2 = label("Label2", QStringLiteral("終了期日"));
    DateEdit2 = picker("DateEdit2");
    Button1 = new QPushButton(QStringLiteral("実　　行"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Keeps Button1 the default button even while Cancel has the focus.
    BitBtn2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* dates = new QGridLayout;
    dates->addWidget(Label1, 0, 0);
    dates->addWidget(Label2, 0, 2);
    dates->addWidget(DateEdit1, 1, 0);
    dates->addWidget(Label3, 1, 1, Qt::AlignCenter);
    dates->addWidget(DateEdit2, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    // Has to follow the layouts, since the size hint is worked out from what they hold.
    setFixedSize(sizeHint());
}

// Before the first closing the text is empty, so the parse gives an invalid QDate.
QDate TSetRenge1::startDate() const { return QDate::fromString(startText_, ShortDateFormat); }
QDate TSetRenge1::endDate() const { return QDate::fromString(endText_, ShortDateFormat); }

void TSetRenge1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous event comes from the window system, as when a minimised window is restored;
    // going on would reset the days already picked.
    if (e->spontaneous()) return;
    FormShow();
    // Centred on the screen.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void TSetRenge1::FormShow() {
    const QDate today = desk_.clock.today();
    DateEdit1->setDate(today);
    DateEdit2->setDate(today);
    DateEdit1->setFocus();
}

// accept and reject both arrive here. The texts are stored before the base call, because that call
// hides the dialog and emits finished, and a slot reading the range then must find the new days.
void TSetRenge1::done(int result) {
    startText_ = DateEdit1->date().toString(ShortDateFormat);
    endText_ = DateEdit2->date().toString(ShortDateFormat);
    QDialog::done(result);
}
