/*
 * Turns a choice of rows and a label sheet into a report and hands it to the print preview. The
 * radio buttons decide what PreviewClick asks the library for: user cards by range, class or
 * imported keys, book labels by range or imported keys. kindChanged keeps only the choices that
 * fit the kind selectable, and sheetChosen loads a sheet's margins into the boxes, from which
 * sheet() reads them back. setImported may be called before the window is shown; showEvent then
 * refills the classes and settles the choices again.
 */
#include "reports/U_CardPrint.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/Library.h"
#include "core/Overdue.h"
#include "printing/Prints.h"
#include "ui/DeskServices.h"
#include "ui/Guard.h"

namespace {
// Margins run from 0 to 40 mm with one decimal, so setValue clamps and rounds a figure outside
// that, and sheet() returns the rounded one.
QDoubleSpinBox* marginBox(QWidget* parent, const QString& name) {
    auto* b = new QDoubleSpinBox(parent);
    b->setObjectName(name);
    b->setRange(0, 40);
    b->setDecimals(1);
    b->setSingleStep(0.5);
    b->setSuffix(QStringLiteral(" mm"));
    return b;
}
// Compatibility normalization turns full-width digits into ASCII ones before the filter drops
// everything else. "００１２" gives "0012" with its leading zeros; "12-15" typed in one box gives
// "1215", not a range.
QString digitsOf(const QString& s) {
    QString d;
    for (QChar c : s.normalized(QString::NormalizationForm_KC))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
    return d;
}
}  // namespace

TCardPrint::TCardPrint(DeskServices& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("CardPrint"));
    setWindowTitle(QStringLiteral("カード・ラベル印刷"));
    resize(560, 420);

    // Radio buttons exclude each other within one parent, so the two group boxes keep the kind and
    // the range as independent choices.
    auto* what = new QGroupBox(QStringLiteral("印刷するもの"), this);
    Cards = new QRadioButton(QStringLiteral("利用者カード"), what);
    Labels = new QRadioButton(QStringLiteral("図書ラベル"), what);
    Cards->setChecked(true);
    auto* whatRow = new QHBoxLayout(what);
    whatRow->addWidget(Cards);
    whatRow->addWidget(Labels);
    whatRow->addStretch();

    auto* which = new QGroupBox(QStringLiteral("印刷する範囲"), this);
    ByRange = new QRadioButton(QStringLiteral("番号の範囲"), which);
    FromBox = new QLineEdit(which);
    FromBox->setObjectName(QStringLiteral("FromBox"));
    ToBox = new QLineEdit(which);
    ToBox->setObjectName(QStringLiteral("ToBox"));
    ByClass = new QRadioButton(QStringLiteral("所属"), which);
    ClassBox = new QComboBox(which);
    ClassBox->setObjectName(QStringLiteral("ClassBox"));
    ByImported = new QRadioButton(QStringLiteral("取り込んだ行"), which);
    // Stays off until setImported brings rows; kindChanged then decides by kind.
    ByImported->setEnabled(false);
    ByRange->setChecked(true);
    auto* grid = new QGridLayout(which);
    grid->addWidget(ByRange, 0, 0);
    grid->addWidget(FromBox, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("から"), which), 0, 2);
    grid->addWidget(ToBox, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("まで"), which), 0, 4);
    grid->addWidget(ByClass, 1, 0);
    grid->addWidget(ClassBox, 1, 1, 1, 3);
    grid->addWidget(ByImported, 2, 0, 1, 2);

    auto* paper = new QGroupBox(QStringLiteral("用紙（A4 ラベル用紙）"), this);
    SheetBox = new QComboBox(paper);
    SheetBox->setObjectName(QStringLiteral("SheetBox"));
    for (const reports::LabelSheet& s : reports::labelSheets()) SheetBox->addItem(s.name);
    TopBox = marginBox(paper, QStringLiteral("TopBox"));
    BottomBox = marginBox(paper, QStringLiteral("BottomBox"));
    LeftBox = marginBox(paper, QStringLiteral("LeftBox"));
    RightBox = marginBox(paper, QStringLiteral("RightBox"));
    auto* pg = new QGridLayout(paper);
    pg->addWidget(SheetBox, 0, 0, 1, 4);
    pg->addWidget(new QLabel(QStringLiteral("上余白"), paper), 1, 0);
    pg->addWidget(TopBox, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("下余白"), paper), 1, 2);
    pg->addWidget(BottomBox, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("左余白"), paper), 2, 0);
    pg->addWidget(LeftBox, 2, 1);
    pg->addWidget(new QLabel(QStringLiteral("右余白"), paper), 2, 2);
    pg->addWidget(RightBox, 2, 3);

    PreviewButton = new QPushButton(QStringLiteral("プレビュー"), this);
    PreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    CloseButton = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PreviewButton);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(which);
    layout->addWidget(paper);
    layout->addLayout(buttons);

    // Connected after the sheets were added, so selecting the first one raised no call; the direct
    // sheetChosen() below fills the margins for it.
    connect(SheetBox, &QComboBox::currentIndexChanged, this, [this] { sheetChosen(); });
    // Cards toggles when either button of the pair is chosen, so Labels needs no connection of its
    // own.
    connect(Cards, &QRadioButton::toggled, this, [this] { kindChanged(); });
    connect(PreviewButton, &QPushButton::clicked, this, [this] { ui::guard(desk_.modal, this, [this] { PreviewClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    sheetChosen();
}

void TCardPrint::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ui::guard(desk_.modal, this, [this] {
        // Filled anew at each showing, so the earlier class choice is dropped and the first class
        // becomes current; with no classes the index stays -1, which PreviewClick tests.
        ClassBox->clear();
        for (const core::ClassEntry& c : desk_.library->overdue().classes()) ClassBox->addItem(c.name, c.code);
    });
    kindChanged();
}

void TCardPrint::setImported(bool users, const QStringList& keys) {
    // Both fields are set before the radio button, because its toggled signal runs kindChanged at
    // once and that reads them.
    importedUsers_ = users;
    imported_ = keys;
    (users ? Cards : Labels)->setChecked(true);
    // Needed although kindChanged does the same: when the kind was already selected, no toggled
    // signal comes.
    ByImported->setEnabled(!keys.isEmpty());
    ByImported->setText(QStringLiteral("取り込んだ行（%1 件）").arg(keys.size()));
    if (!keys.isEmpty()) ByImported->setChecked(true);
}

void TCardPrint::kindChanged() {
    const bool cards = Cards->isChecked();
    ByClass->setEnabled(cards);
    ClassBox->setEnabled(cards);
    // A choice just disabled must not stay checked, or PreviewClick would still follow it; the
    // number range is the fallback for both kinds.
    if (!cards && ByClass->isChecked()) ByRange->setChecked(true);
    ByImported->setEnabled(!imported_.isEmpty() && importedUsers_ == cards);
    if (!ByImported->isEnabled() && ByImported->isChecked()) ByRange->setChecked(true);
}

void TCardPrint::sheetChosen() {
    // value() gives a default sheet for an index outside the list. Choosing a sheet overwrites
    // margins typed by hand.
    const reports::LabelSheet s = reports::labelSheets().value(SheetBox->currentIndex());
    TopBox->setValue(s.topMm);
    BottomBox->setValue(s.bottomMm);
    LeftBox->setValue(s.leftMm);
    RightBox->setValue(s.rightMm);
}

// The margins come from the boxes and the rest from the listed sheet, so a correction applies to
// this print without changing the list.
reports::LabelSheet TCardPrint::sheet() const {
    reports::LabelSheet s = reports::labelSheets().value(SheetBox->currentIndex());
    s.topMm = TopBox->value();
    s.bottomMm = BottomBox->value();
    s.leftMm = LeftBox->value();
    s.rightMm = RightBox->value();
    return s;
}

void TCardPrint::PreviewClick() {
    const bool cards = Cards->isChecked();
    core::Imports& imports = desk_.library->imports();
    report::Report r;
    int count = 0;
    if (cards) {
        core::CardChoice choice;
        if (ByImported->isChecked()) {
            choice.nameIds = imported_;
        } else if (ByClass->isChecked()) {
            if (ClassBox->currentIndex() < 0) return desk_.modal.info(this, QStringLiteral("所属を選んでください。"));
            choice.classCode = ClassBox->currentData().toLongLong();
        } else {
            // Fixed numbers are passed on as text, keeping leading zeros. An empty end means one
            // card: from "0012" and no end gives 0012 to 0012.
            choice.from = digitsOf(FromBox->text());
            choice.to = digitsOf(ToBox->text());
            if (choice.to.isEmpty()) choice.to = choice.from;
            if (choice.from.isEmpty()) return desk_.modal.info(this, QStringLiteral("固定番号の範囲を入れてください。"));
        }
        const QVector<core::CardUser> users = imports.cards(choice);
        count = int(users.size());
        r = reports::cardSheet(users, sheet(), desk_.library->settingsRecord().text(QStringLiteral("meisyou")));
    } else {
        core::LabelChoice choice;
        if (ByImported->isChecked()) {
            for (const QString& k : imported_) choice.bookIds << k.toLongLong();
        } else {
            // Book numbers are compared as numbers, so "0000123" is 123. An empty box converts to
            // 0, which here means nothing entered.
            choice.from = digitsOf(FromBox->text()).toLongLong();
            choice.to = digitsOf(ToBox->text()).toLongLong();
            if (choice.to == 0) choice.to = choice.from;
            if (choice.from == 0) return desk_.modal.info(this, QStringLiteral("図書番号の範囲を入れてください。"));
        }
        const QVector<core::BookLabel> books = imports.labels(choice);
        count = int(books.size());
        r = reports::labelSheet(books, sheet());
    }
    // Both branches set count, so an empty result ends in a message instead of a blank preview.
    if (count == 0) return desk_.modal.info(this, QStringLiteral("印刷する行がありません。"));
    printing::preview(desk_, this, r);
}
