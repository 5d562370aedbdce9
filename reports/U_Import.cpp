/*
 * Takes a CSV file from disk to the library in steps that each feed the next: openFile keeps the
 * bytes, decodeAndRead makes header_ and data_, fillMapping makes columns_, recheck makes check_,
 * and showProblems displays it. A later change enters this chain where it matters: the encoding at
 * decodeAndRead, the kind at kindChanged, a column at mappingChosen, the mode at recheck.
 * ImportClick writes from check_, so check_ must match what the window shows. Its outcome stays in
 * result_ until another file is opened or another import runs, and its keys go to the card window.
 */
#include "reports/U_Import.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/Library.h"
#include "core/Log.h"
#include "core/Reservations.h"
#include "reports/U_CardPrint.h"
#include "ui/DeskServices.h"
#include "ui/Guard.h"

namespace imp = core::import;

namespace {

// Limits the preview grid only; the check and the import work on all of data_.
constexpr int PreviewRows = 20;
const QString LeaveOut = QStringLiteral("（取り込まない）");

// The caller's grid takes ownership through setItem. The flag keeps the headers in MappingGrid
// fixed, as that grid leaves its edit triggers on.
QTableWidgetItem* cell(const QString& text) {
    auto* i = new QTableWidgetItem(text);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

}  // namespace

// The card window is a child made once and deleted with this one, so the rows given to it after an
// import are still there when it is opened again.
TImport::TImport(DeskServices& desk, QWidget* parent) : QDialog(parent), desk_(desk), cards_(new TCardPrint(desk, this)) {
    setObjectName(QStringLiteral("Import"));
    setWindowTitle(QStringLiteral("データ取り込み"));
    resize(1000, 720);  // within 1024 × 768 with the frame

    auto* kindBox = new QGroupBox(QStringLiteral("種類"), this);
    KindBooks = new QRadioButton(QStringLiteral("図書"), kindBox);
    KindUsers = new QRadioButton(QStringLiteral("利用者"), kindBox);
    KindBooks->setChecked(true);
    auto* kindRow = new QHBoxLayout(kindBox);
    kindRow->addWidget(KindBooks);
    kindRow->addWidget(KindUsers);

    auto* fileBox = new QGroupBox(QStringLiteral("ファイル（CSV：カンマ区切りまたはタブ区切り）"), this);
    FileBox = new QLineEdit(fileBox);
    FileBox->setObjectName(QStringLiteral("FileBox"));
    FileBox->setReadOnly(true);
    OpenButton = new QPushButton(QStringLiteral("ファイルを開く…"), fileBox);
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    EncodingBox = new QComboBox(fileBox);
    EncodingBox->setObjectName(QStringLiteral("EncodingBox"));
    // Each entry carries its encoding as an int, which decodeAndRead casts back, so captions and
    // order can change freely.
    EncodingBox->addItem(QStringLiteral("文字コード：自動判定"), int(imp::Encoding::Auto));
    EncodingBox->addItem(QStringLiteral("UTF-8"), int(imp::Encoding::Utf8));
    EncodingBox->addItem(QStringLiteral("Shift_JIS (CP932)"), int(imp::Encoding::Cp932));
    EncodingLabel = new QLabel(fileBox);
    EncodingLabel->setObjectName(QStringLiteral("EncodingLabel"));
    auto* fileRow = new QHBoxLayout(fileBox);
    fileRow->addWidget(FileBox, 1);
    fileRow->addWidget(OpenButton);
    fileRow->addWidget(EncodingBox);
    fileRow->addWidget(EncodingLabel);

    auto* modeBox = new QGroupBox(QStringLiteral("取り込み方"), this);
    ModeAdd = new QRadioButton(QStringLiteral("追加のみ"), modeBox);
    ModeUpdate = new QRadioButton(QStringLiteral("更新する"), modeBox);
    ModeNewYear = new QRadioButton(QStringLiteral("新年度の名簿"), modeBox);
    ModeAdd->setChecked(true);
    // Books is the kind at the start and this mode is for users only; kindChanged switches it on.
    ModeNewYear->setEnabled(false);
    ModeNewYear->setToolTip(QStringLiteral("固定番号で照合して学年・組・運用番号・所属を更新し、新しい利用者を追加し、"
                                           "名簿にない利用者を卒業・転出にします。"));
    auto* modeRow = new QHBoxLayout(modeBox);
    modeRow->addWidget(ModeAdd);
    modeRow->addWidget(ModeUpdate);
    modeRow->addWidget(ModeNewYear);

    auto* top = new QHBoxLayout;
    top->addWidget(kindBox);
    top->addWidget(fileBox, 1);
    top->addWidget(modeBox);

    MappingGrid = new QTableWidget(0, 2, this);
    MappingGrid->setObjectName(QStringLiteral("MappingGrid"));
    MappingGrid->setHorizontalHeaderLabels({QStringLiteral("ファイルの見出し"), QStringLiteral("取り込む項目")});
    MappingGrid->horizontalHeader()->setStretchLastSection(true);
    MappingGrid->verticalHeader()->hide();
    MappingGrid->setMaximumWidth(330);

    PreviewGrid = new QTableWidget(0, 0, this);
    PreviewGrid->setObjectName(QStringLiteral("PreviewGrid"));
    PreviewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* middle = new QHBoxLayout;
    middle->addWidget(MappingGrid);
    middle->addWidget(PreviewGrid, 1);

    ProblemGrid = new QTableWidget(0, 2, this);
    ProblemGrid->setObjectName(QStringLiteral("ProblemGrid"));
    ProblemGrid->setHorizontalHeaderLabels({QStringLiteral("行"), QStringLiteral("理由")});
    ProblemGrid->horizontalHeader()->setStretchLastSection(true);
    ProblemGrid->verticalHeader()->hide();
    ProblemGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Summary = new QLabel(this);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setWordWrap(true);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    // A range of 0 to 0 would make the bar show a running busy sign, so an idle bar gets 0 to 1.
    Progress->setRange(0, 1);
    Progress->setValue(0);

    SaveProblems = new QPushButton(QStringLiteral("問題の行を保存…"), this);
    SaveProblems->setObjectName(QStringLiteral("SaveProblems"));
    ImportButton = new QPushButton(QStringLiteral("取り込み実行"), this);
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    CardsButton = new QPushButton(QStringLiteral("カード・ラベル印刷"), this);
    CardsButton->setObjectName(QStringLiteral("CardsButton"));
    CloseButton = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Progress, 1);
    buttons->addWidget(SaveProblems);
    buttons->addWidget(ImportButton);
    buttons->addWidget(CardsButton);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 3);
    layout->addWidget(new QLabel(QStringLiteral("確認の結果（取り込めない行と注意のある行）"), this));
    layout->addWidget(ProblemGrid, 2);
    layout->addWidget(Summary);
    layout->addLayout(buttons);

    // Wraps a member function in ui::guard. The returned lambda takes no arguments, so the same
    // wrapper fits clicked, toggled and currentIndexChanged, whose values are dropped.
    auto guarded = [this](void (TImport::*handler)()) {
        return [this, handler] { ui::guard(desk_.modal, this, [&] { (this->*handler)(); }); };
    };
    connect(OpenButton, &QPushButton::clicked, this, guarded(&TImport::OpenClick));
    connect(SaveProblems, &QPushButton::clicked, this, guarded(&TImport::SaveProblemsClick));
    connect(ImportButton, &QPushButton::clicked, this, guarded(&TImport::ImportClick));
    connect(CardsButton, &QPushButton::clicked, this, guarded(&TImport::CardsClick));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(KindUsers, &QRadioButton::toggled, this, guarded(&TImport::kindChanged));
    connect(EncodingBox, &QComboBox::currentIndexChanged, this, guarded(&TImport::decodeAndRead));
    // A change of mode toggles two buttons, one off and one on; acting only on the one switched on
    // checks the file once.
    for (QRadioButton* b : {ModeAdd, ModeUpdate, ModeNewYear})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) ui::guard(desk_.modal, this, [&] { recheck(); });
        });
}

TImport::~TImport() = default;

imp::Kind TImport::kind() const { return KindUsers->isChecked() ? imp::Kind::Users : imp::Kind::Books; }

// NewYear is returned for users only. With books that button counts as Update, though kindChanged
// normally moves the choice to ModeAdd first.
imp::Mode TImport::mode() const {
    if (ModeNewYear->isChecked() && kind() == imp::Kind::Users) return imp::Mode::NewYear;
    return ModeUpdate->isChecked() || ModeNewYear->isChecked() ? imp::Mode::Update : imp::Mode::Add;
}

void TImport::OpenClick() {
    QFileDialog dialog(this, QStringLiteral("取り込むファイル"), QFileInfo(path_).absolutePath(),
                       QStringLiteral("CSV ファイル (*.csv *.txt *.tsv);;すべてのファイル (*)"));
    dialog.setObjectName(QStringLiteral("ImportOpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (desk_.modal.exec(&dialog) != QDialog::Accepted) return;
    const QString file = dialog.selectedFiles().value(0);
    if (!file.isEmpty()) openFile(file);
}

// Nothing is replaced until the file is open, so after a failure the former file, its mapping and
// its check remain in use.
bool TImport::openFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        desk_.modal.error(this, QStringLiteral("ファイルを読めませんでした。\n%1").arg(path));
        return false;
    }
    path_ = path;
    bytes_ = f.readAll();
    FileBox->setText(QDir::toNativeSeparators(path));
    // Cleared before the chain runs, because showProblems at its end would otherwise list the
    // leavers and totals of the former import above the new file's problems.
    result_ = {};
    decodeAndRead();
    return true;
}

void TImport::decodeAndRead() {
    // An encoding chosen before any file is open has nothing to decode; openFile comes through
    // here later and reads the box then.
    if (path_.isEmpty()) return;
    imp::Encoding e = imp::Encoding(EncodingBox->currentData().toInt());
    // bytes_ is kept undecoded, so a change of encoding starts from the original bytes without
    // reading the disk again.
    if (e == imp::Encoding::Auto) e = imp::detectEncoding(bytes_);
    bool clean = true;
    const QString text = imp::decode(bytes_, e, &clean);
    EncodingLabel->setText(imp::encodingName(e) + (clean ? QString() : QStringLiteral("（読めない文字あり）")));
    data_ = imp::parseCsv(text, imp::detectSeparator(text));
    // takeFirst removes the header from data_, which leaves only rows to check; each record
    // carries its own line number. An empty file gives an empty header and no mapping rows.
    header_ = data_.isEmpty() ? QStringList() : data_.takeFirst().fields;
    // Spaces around a header would keep it from matching a field or a saved choice, as choices_ is
    // keyed by this text.
    for (QString& h : header_) h = h.trimmed();
    PreviewGrid->clear();
    PreviewGrid->setColumnCount(int(header_.size()));
    PreviewGrid->setHorizontalHeaderLabels(header_);
    // A file of 500 rows shows 20, one of 3 rows shows 3.
    const int rows = int(qMin<qsizetype>(PreviewRows, data_.size()));
    PreviewGrid->setRowCount(rows);
    QStringList lines;  // the file's line numbers, as the check names them
    for (int r = 0; r < rows; ++r) lines << QString::number(data_.at(r).line);
    PreviewGrid->setVerticalHeaderLabels(lines);
    // value(c) gives an empty text where a row is shorter than the header; fields beyond the
    // header are not shown.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < header_.size(); ++c) PreviewGrid->setItem(r, c, cell(data_.at(r).fields.value(c)));
    kindChanged();
}

void TImport::kindChanged() {
    const bool users = kind() == imp::Kind::Users;
    ModeNewYear->setEnabled(users);
    // Switching this button fires recheck while columns_ still belongs to the former kind; the
    // recheck at the end replaces that result.
    if (!users && ModeNewYear->isChecked()) ModeAdd->setChecked(true);
    // Saved choices are kept apart for books and users, so they must be loaded after the kind is
    // known and before fillMapping uses them.
    choices_ = imp::choicesFromText(desk_.library->settingsRecord().importChoices(users));
    fillMapping();
    recheck();
}

void TImport::fillMapping() {
    // While this is set the boxes' handler does nothing, so filling the grid cannot lead back here
    // through mappingChosen.
    filling_ = true;
    // Maps a field's key to a column index. The grid needs the reverse, so each row searches the
    // map: a key with value 2 is shown in row 2.
    columns_ = imp::matchHeader(kind(), header_, choices_);
    MappingGrid->setRowCount(int(header_.size()));
    for (int r = 0; r < header_.size(); ++r) {
        MappingGrid->setItem(r, 0, cell(header_.at(r)));
        auto* box = new QComboBox(MappingGrid);
        box->addItem(LeaveOut, QString());
        for (const imp::Field& f : imp::fields(kind())) box->addItem(f.label, f.key);
        QString key;
        for (auto it = columns_.cbegin(); it != columns_.cend(); ++it)
            if (it.value() == r) key = it.key();
        // A row without a field, or a key the box does not offer (findData gives -1), ends at item
        // 0, the entry that leaves the column out.
        box->setCurrentIndex(qMax(0, box->findData(key)));
        connect(box, &QComboBox::currentIndexChanged, this, [this, r, box] {
            if (!filling_) ui::guard(desk_.modal, this, [&] { mappingChosen(r, box->currentData().toString()); });
        });
        // The grid takes ownership of the box and deletes the one it replaces.
        MappingGrid->setCellWidget(r, 1, box);
    }
    filling_ = false;
}

void TImport::mappingChosen(int row, const QString& key) {
    // The choice is kept for this desk, so the same school's file reads the
    // same way next time.
    choices_.insert(header_.at(row), key);
    // The whole map is saved under the current kind. Leaving a column out is also stored, as an
    // empty key.
    desk_.library->settingsRecord().setImportChoices(kind() == imp::Kind::Users, imp::choicesText(choices_));
    // All rows are filled again, since matchHeader decides over the whole header and a choice for
    // one column may change what another shows.
    fillMapping();
    recheck();
}

void TImport::recheck() {
    if (path_.isEmpty()) {
        Summary->setText(QStringLiteral("取り込むファイルを開いてください。"));
        return;
    }
    core::Imports& imports = desk_.library->imports();
    // The existing keys are fetched anew at each check, so rows written by an earlier import count
    // as known in the next one.
    const QSet<QString> known = kind() == imp::Kind::Books ? imports.bookNumbers() : imports.fixedNumbers();
    Progress->setRange(0, qMax(1, int(data_.size())));
    const QHash<QString, QString> seito = kind() == imp::Kind::Users ? imports.seitoNumbers() : QHash<QString, QString>();
    // Both functions refer to the local sets above, so this object may be used only during this
    // call. A number not found gives an empty text.
    const imp::Known library{[&known](const QString& k) { return known.contains(k); },
                             [&seito](const QString& s) { return seito.value(s); }};
    check_ = imp::check(kind(), data_, columns_, mode(), library,
                        [this](int done, int) {
                            Progress->setValue(done);
                            // The check runs without returning to the event loop, so the bar has
                            // to be painted directly.
                            Progress->repaint();
                        });
    showProblems();
}

// Builds the list from two sources with one running row number: the leavers in result_, then the
// problems in check_. As result_ outlives a recheck, a change of mode or mapping after an import
// still shows the leavers first.
void TImport::showProblems() {
    ProblemGrid->setRowCount(0);
    int row = 0;
    // After 新年度: the leavers still holding books first, for the chase.
    for (const core::Leaver& l : result_.holding)
        for (const core::HeldBook& b : l.books) {
            // One row for each book, so a leaver holding three books takes three rows.
            ProblemGrid->insertRow(row);
            ProblemGrid->setItem(row, 0, cell(QStringLiteral("卒業・転出")));
            // The six texts go in with one arg call, which replaces in a single pass, so a title
            // containing "%1" is not taken for a placeholder. The book number is padded to seven
            // digits: 123 becomes 0000123.
            ProblemGrid->setItem(row, 1,
                                 cell(QStringLiteral("%1 %2 %3 が %4 %5 を返していません（返却予定日 %6）")
                                          .arg(l.className, l.nameId, l.name,
                                               QString::asprintf("%.7lld", static_cast<long long>(b.bookId)), b.title,
                                               b.due.toString(QStringLiteral("yyyy/MM/dd")))));
            ++row;
        }
    for (const imp::Problem& p : check_.problems) {
        ProblemGrid->insertRow(row);
        ProblemGrid->setItem(row, 0, cell(QString::number(p.line)));
        // Entries that are not errors get the prefix （注意） and keep the normal colour; errors are
        // red.
        auto* reason = cell(p.error ? p.reason : QStringLiteral("（注意）") + p.reason);
        if (p.error) reason->setForeground(Qt::red);
        ProblemGrid->setItem(row, 1, reason);
        ++row;
    }
    ProblemGrid->resizeColumnToContents(0);
    QString s;
    // When a needed header is missing the row counts would mean little, so the text asks for a
    // choice of columns instead.
    if (!check_.missingFields.isEmpty())
        s = QStringLiteral("見出しに %1 がないので読めません。「取り込む項目」で選んでください。").arg(check_.missingFields.join(QStringLiteral("、")));
    else
        s = QStringLiteral("読んだ行 %1、取り込める行 %2、取り込めない行 %3")
                .arg(check_.rowsRead)
                .arg(check_.accepted.size())
                .arg(check_.rowsRefused);
    // The result of the import is put before the counts of the check. The third place is empty
    // when nobody left: 3 added and 2 updated give （追加 3、更新 2）.
    if (result_.written)
        s = QStringLiteral("取り込みました（追加 %1、更新 %2%3）。").arg(result_.counts.added).arg(result_.counts.updated)
                .arg(result_.counts.left ? QStringLiteral("、卒業・転出 %1").arg(result_.counts.left) : QString()) +
            QStringLiteral("　") + s;
    Summary->setText(s);
    ImportButton->setEnabled(!check_.accepted.isEmpty());
    SaveProblems->setEnabled(!check_.problems.isEmpty());
}

bool TImport::saveProblems(const QString& path) {
    QSaveFile f(path);
    // The order matters and the first failure ends it. QSaveFile writes to a temporary file and
    // puts it in place at commit, so a failure leaves an existing file at this path as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(imp::problemsCsv(header_, data_, check_.problems)) < 0 || !f.commit()) {
        desk_.modal.error(this, QStringLiteral("ファイルを保存できませんでした。\n%1").arg(path));
        return false;
    }
    desk_.modal.info(this, QStringLiteral("問題の行を保存しました。\n%1").arg(QDir::toNativeSeparators(path)));
    return true;
}

void TImport::SaveProblemsClick() {
    const QFileInfo source(path_);
    // Proposes a name beside the source: 名簿.csv gives 名簿_問題の行.csv. completeBaseName drops only the
    // last suffix, so a name with inner dots keeps them.
    const QString proposed = source.absoluteDir().filePath(source.completeBaseName() + QStringLiteral("_問題の行.csv"));
    QFileDialog dialog(this, QStringLiteral("問題の行を保存"), proposed, QStringLiteral("CSV ファイル (*.csv)"));
    dialog.setObjectName(QStringLiteral("ProblemsSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(proposed);
    if (desk_.modal.exec(&dialog) != QDialog::Accepted) return;
    const QString file = dialog.selectedFiles().value(0);
    if (!file.isEmpty()) saveProblems(file);
}

void TImport::ImportClick() {
    if (check_.accepted.isEmpty()) {
        desk_.modal.info(this, QStringLiteral("取り込める行がありません。"));
        return;
    }
    // Read once, so the question, the write and the closing message speak of the same mode.
    const imp::Mode m = mode();
    QString question = QStringLiteral("%1 行を取り込みます。").arg(check_.accepted.size());
    if (check_.rowsRefused) question += QStringLiteral("\n取り込めない %1 行は取り込みません。").arg(check_.rowsRefused);
    if (m == imp::Mode::NewYear) {
        // Everyone the roster leaves out leaves, staff included: the count
        // first, so that a roster without its teachers can still be stopped.
        QSet<QString> leaving = desk_.library->imports().presentUsers();
        // Those present minus the keys in the roster: with 500 present and 480 of them listed, 20
        // leave. New users in the roster do not change the count.
        leaving.subtract(check_.keysRead);
        question += QStringLiteral("\n新年度の名簿として取り込み、名簿にない利用者 %1 人は卒業・転出にします。").arg(leaving.size());
    }
    if (!desk_.modal.ask(this, question + QStringLiteral("\nよろしいですか？"))) return;
    // The bar now counts accepted rows, not rows read; there is at least one, as the empty case
    // returned above.
    Progress->setRange(0, int(check_.accepted.size()));
    result_ = core::importChecked(
        *desk_.library, kind(), check_, m, desk_.clock.today(),
        [this] { core::Reservations(*desk_.library, desk_.settings, desk_.clock).adjust(); },
        [this](int done, int) {
            Progress->setValue(done);
            Progress->repaint();
        });
    // On failure the list, the card window and the import button stay as they were, and check_ is
    // kept, so the import can be tried again.
    if (!result_.written) {
        desk_.modal.error(this, result_.failure);
        return;
    }
    // The path is the last text put in, so a "%2" within a file name is not replaced by a count.
    core::log::write(QStringLiteral("取り込み"), QStringLiteral("%1: 追加 %2、更新 %3、卒業・転出 %4 (%5)")
                                                    .arg(KindUsers->isChecked() ? QStringLiteral("利用者") : QStringLiteral("図書"))
                                                    .arg(result_.counts.added)
                                                    .arg(result_.counts.updated)
                                                    .arg(result_.counts.left)
                                                    .arg(path_));
    // Selects the kind and the imported rows in the card window, so that CardsClick opens it ready
    // to print them.
    cards_->setImported(kind() == imp::Kind::Users, result_.keys);
    const core::ImportResult done = result_;
    // Must come before the button is disabled, since showProblems enables it whenever check_ has
    // accepted rows. A later recheck enables it again in the same way, then against the library as
    // written.
    showProblems();
    ImportButton->setEnabled(false);  // written: a second press would only meet its own rows
    QString text = QStringLiteral("取り込みました。\n追加 %1 件、更新 %2 件").arg(done.counts.added).arg(done.counts.updated);
    // Counts people here, while the list has a row for each book: two leavers with five books give
    // 2 in this text and five rows.
    if (m == imp::Mode::NewYear)
        text += QStringLiteral("\n卒業・転出 %1 人（本を返していない人 %2 人）").arg(done.counts.left).arg(done.holding.size());
    desk_.modal.success(this, text);
}

void TImport::CardsClick() { desk_.modal.exec(cards_); }
