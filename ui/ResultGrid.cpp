/*
 * Shows query rows in a table view, with the model holding rows, columns and stored edits, and the
 * widget around it adding filter boxes, a footer and a current row. Text reaches the screen
 * through displayText, which the filters also search, so a user finds what is shown and not the
 * raw value. An edit goes from the delegate's editor to setData, then to the owner's onEdit, and
 * is kept only if that succeeds. Set the columns before first turning the filter row on, because
 * one box is made for each column existing at that moment. Changes of rows or filters end in
 * updateFooter.
 */
#include "ui/ResultGrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "core/Text.h"

namespace ui {

namespace {

// Picks the display form from the format's first characters: "yyyy" means a date, any other
// non-empty format only gives a digit count by its length. With "0000000", 42 becomes "0000042"; a
// number longer than the format keeps all its digits, and text that is no integer is shown
// unchanged.
QString formatted(const QVariant& v, const QString& format) {
    if (format.isEmpty() || v.isNull()) return core::Row::asText(v);
    if (format.startsWith(QLatin1String("yyyy"))) {
        const QDate d = core::Row::asDate(v);
        return d.isValid() ? d.toString(format) : core::Row::asText(v);
    }
    bool ok = false;
    qint64 n = core::Row::asText(v).toLongLong(&ok);
    if (!ok) return core::Row::asText(v);
    return QStringLiteral("%1").arg(n, format.size(), 10, QLatin1Char('0'));
}

// Limits the editor of the editable column to the field's width.
class LimitDelegate : public QStyledItemDelegate {
public:
    LimitDelegate(ResultModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, o, i);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // value() gives a default column with maxLength 0 for an index out of range, which
            // leaves the editor unlimited.
            int max = model_->columns().value(i.column()).maxLength;
            if (max > 0) e->setMaxLength(max);
        }
        return w;
    }

private:
    ResultModel* model_;
};

}  // namespace

void ResultModel::setColumns(QVector<GridColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    // Edits belong to the old columns; the rows stay and can be edited.
    edits_ = QVector<QVector<QVariant>>(rows_.size(), QVector<QVariant>(columns_.size()));
    endResetModel();
}

// Drops all earlier edits, since they are kept by row position and would otherwise show up on
// unrelated new rows. edits_ gets one entry for each row and column, so setData can index it
// directly.
void ResultModel::setRows(const core::Rows& rows) {
    beginResetModel();
    rows_ = rows;
    edits_ = QVector<QVector<QVariant>>(rows_.size(), QVector<QVariant>(columns_.size()));
    endResetModel();
}

// The order decides which text wins: a calculation first, then a stored edit, then the formatted
// field. A calculation gets the row as read, so it doesn't see edits. A field the rows lack shows
// as empty text.
QString ResultModel::displayText(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size()) return QString();
    const GridColumn& c = columns_.at(column);
    const core::Row& r = rows_.at(row);
    if (c.calc) return c.calc(r);
    const QVariant edited = edits_.value(row).value(column);
    if (edited.isValid()) return edited.toString();
    int i = r.indexOf(c.field);
    return i < 0 ? QString() : formatted(r.value(i), c.format);
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const GridColumn& c = columns_.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return displayText(index.row(), index.column());
    case Qt::TextAlignmentRole: return QVariant::fromValue(c.align);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        // The view asks for background and foreground separately for each cell it paints, so the
        // rule runs often and should be quick.
        if (rowColour) {
            if (auto colours = rowColour(rows_.at(index.row())))
                return role == Qt::BackgroundRole ? colours->background : colours->text;
        }
        return {};
    default: return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < columns_.size())
        return columns_.at(section).caption;
    // An empty header text keeps the default row numbers out of the narrow vertical header.
    if (o == Qt::Vertical && role == Qt::DisplayRole) return QVariant();
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Both conditions are needed: an editable column stays closed to the user until a write
    // function is set.
    if (index.isValid() && columns_.at(index.column()).editable && onEdit) f |= Qt::ItemIsEditable;
    return f;
}

// Returning false means nothing was stored. The text is cut before it is compared, so typing that
// changes only the part beyond the limit causes no write.
bool ResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !onEdit) return false;
    const GridColumn& c = columns_.at(index.column());
    if (!c.editable) return false;
    QString text = value.toString();
    if (c.maxLength > 0) text = CutText(text, c.maxLength);
    if (text == displayText(index.row(), index.column())) return false;
    // The write comes first and edits_ follows only on success, so the grid never shows a value
    // the owner refused. onEdit gets the row as read, without earlier edits, and must not replace
    // the rows or columns, because the index is used again after it returns.
    if (!onEdit(rows_.at(index.row()), c.field, text)) return false;
    edits_[index.row()][index.column()] = text;
    emit dataChanged(index, index);
    return true;
}

ResultGrid::ResultGrid(QWidget* parent) : QWidget(parent), model_(new ResultModel(this)) {
    view_ = new QTableView(this);
    view_->setModel(model_);
    view_->setItemDelegate(new LimitDelegate(model_, view_));
    view_->verticalHeader()->setDefaultSectionSize(22);
    view_->verticalHeader()->setFixedWidth(14);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* footerBar = new QWidget(this);
    auto* footerLayout = new QHBoxLayout(footerBar);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footer_ = new QLabel(footerBar);
    footer_->setObjectName(QStringLiteral("footer"));
    footer_->hide();
    footerLayout->addWidget(footer_);
    footerLayout->addStretch(1);
    // Shown while a filter hides rows: one click shows every row again.
    clearFiltersButton_ = new QPushButton(QStringLiteral("絞り込み解除"), footerBar);
    clearFiltersButton_->setObjectName(QStringLiteral("clearFilters"));
    // Inside a dialog, Enter must not press this button; without focus, a click on it also leaves
    // the keyboard where it was.
    clearFiltersButton_->setAutoDefault(false);
    clearFiltersButton_->setFocusPolicy(Qt::NoFocus);
    clearFiltersButton_->hide();
    connect(clearFiltersButton_, &QPushButton::clicked, this, &ResultGrid::clearFilters);
    footerLayout->addWidget(clearFiltersButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(footerBar);
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, &ResultGrid::titleClicked);
    connect(view_, &QTableView::activated, this, [this](const QModelIndex& i) { emit rowActivated(i.row()); });
}

ResultGrid::~ResultGrid() {
    // The view's header and scroll bar outlive the filter boxes while the
    // children are torn down; they must not place boxes that are gone.
    view_->horizontalHeader()->disconnect(this);
    view_->horizontalScrollBar()->disconnect(this);
}

// Widths and visibility are applied after the model has its new columns, because the view can only
// address sections that exist.
void ResultGrid::setColumns(QVector<GridColumn> columns) {
    model_->setColumns(std::move(columns));
    for (int i = 0; i < model_->columns().size(); ++i) {
        const GridColumn& c = model_->columns().at(i);
        view_->setColumnHidden(i, !c.visible);
        if (c.width > 0) view_->setColumnWidth(i, c.width);
    }
    updateFooter();
}

int ResultGrid::columnCount() const { return model_->columnCount(); }
// Gives direct access to the model's column, so i must be in range and the reference must not be
// kept over setColumns. A changed visible flag reaches the view at the next setRows;
// setColumnVisible updates both at once.
GridColumn& ResultGrid::column(int i) { return model_->columns()[i]; }

void ResultGrid::setColumnVisible(int i, bool visible) {
    model_->columns()[i].visible = visible;
    view_->setColumnHidden(i, !visible);
}

bool ResultGrid::isColumnVisible(int i) const { return !view_->isColumnHidden(i); }

void ResultGrid::setRows(const core::Rows& rows) {
    model_->setRows(rows);
    // Visibility has to be in place before applyFilters, which ignores the boxes of hidden
    // columns.
    for (int i = 0; i < model_->columns().size(); ++i) view_->setColumnHidden(i, !model_->columns().at(i).visible);
    open_ = true;
    applyFilters();
}

// Searches in model order, not in the order the user may have dragged the columns into; with every
// column hidden it falls back to 0.
int ResultGrid::firstVisible() const {
    for (int i = 0; i < model_->columnCount(); ++i)
        if (!view_->isColumnHidden(i)) return i;
    return 0;
}

// Columns and typed filters stay, so the next setRows is filtered again.
void ResultGrid::clear() {
    model_->setRows(core::Rows());
    open_ = false;
    updateFooter();
}

// The bar, its boxes and the header connections are made once, on first use, and later calls only
// show or hide them.
void ResultGrid::setFilterRow(bool on) {
    if (on && !filterBar_) {
        filterBar_ = new QWidget(this);
        filterBar_->setObjectName(QStringLiteral("filterRow"));
        for (int i = 0; i < model_->columnCount(); ++i) {
            auto* box = new QLineEdit(filterBar_);
            box->setObjectName(QStringLiteral("filter%1").arg(i));
            box->setPlaceholderText(QStringLiteral("絞り込み"));
            box->setClearButtonEnabled(true);
            connect(box, &QLineEdit::textChanged, this, &ResultGrid::applyFilters);
            filters_ << box;
        }
        // The boxes are placed by hand and not by a layout, so the bar has no height of its own to
        // offer.
        filterBar_->setFixedHeight(filters_.isEmpty() ? 0 : filters_.first()->sizeHint().height());
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, filterBar_);
        QHeaderView* h = view_->horizontalHeader();
        connect(h, &QHeaderView::sectionResized, this, &ResultGrid::placeFilters);
        connect(h, &QHeaderView::sectionMoved, this, &ResultGrid::placeFilters);
        connect(h, &QHeaderView::geometriesChanged, this, &ResultGrid::placeFilters);
        connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ResultGrid::placeFilters);
    }
    if (filterBar_) filterBar_->setVisible(on);
    // Clearing a filled box emits textChanged and so runs applyFilters; no row stays hidden by a
    // box that can't be seen.
    if (!on)
        for (QLineEdit* box : filters_) box->clear();
    placeFilters();
}

QLineEdit* ResultGrid::filterBox(int column) const { return filters_.value(column); }

bool ResultGrid::filterActive() const {
    for (int c = 0; c < filters_.size(); ++c)
        if (!filters_.at(c)->text().trimmed().isEmpty() && !view_->isColumnHidden(c)) return true;
    return false;
}

void ResultGrid::clearFilters() {
    for (QLineEdit* box : filters_) {
        // With signals blocked, three filled boxes cost one pass of applyFilters below instead of
        // three more.
        const QSignalBlocker quiet(box);
        box->clear();
    }
    applyFilters();
}

bool ResultGrid::isRowShown(int row) const { return row >= 0 && row < model_->rowCount() && !view_->isRowHidden(row); }

// Each box lies over its column, however the columns are sized or scrolled.
void ResultGrid::placeFilters() {
    if (!filterBar_) return;
    QHeaderView* h = view_->horizontalHeader();
    // Header positions count from the header's own viewport, the boxes from the bar's left edge.
    // With a frame of 1 and a vertical header of 14, a column at 100 gets its box at 115.
    const int left = view_->frameWidth() + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
    for (int i = 0; i < filters_.size(); ++i) {
        QLineEdit* box = filters_.at(i);
        const bool shown = i < model_->columnCount() && !view_->isColumnHidden(i);
        box->setVisible(shown);
        if (shown) box->setGeometry(left + h->sectionViewportPosition(i), 0, h->sectionSize(i), filterBar_->height());
    }
}

void ResultGrid::applyFilters() {
    // A box that filters stands out, so that no row is hidden unnoticed.
    for (QLineEdit* box : filters_) {
        const bool active = !box->text().trimmed().isEmpty();
        QPalette p = box->palette();
        p.setColor(QPalette::Base, active ? activeFilterColour() : palette().color(QPalette::Base));
        box->setPalette(p);
        box->setProperty("filtering", active);
    }
    // Row and box combine as "and": a row stays only if every filled box of a visible column
    // matches, and the inner loop stops at the first that doesn't. A number shown as "0000042" is
    // found by "00004".
    int first = -1;
    for (int r = 0; r < model_->rowCount(); ++r) {
        bool shown = true;
        for (int c = 0; c < filters_.size() && shown; ++c) {
            const QString wanted = filters_.at(c)->text().trimmed();
            if (!wanted.isEmpty() && !view_->isColumnHidden(c))
                shown = model_->displayText(r, c).contains(wanted, Qt::CaseInsensitive);
        }
        view_->setRowHidden(r, !shown);
        // Remembers the first row that passes; it becomes current if the old current row is now
        // hidden or there was none, whose row of -1 isRowShown rejects.
        if (shown && first < 0) first = r;
    }
    // The current row is always one the librarian can see.
    if (first < 0)
        view_->setCurrentIndex(QModelIndex());
    else if (!isRowShown(view_->currentIndex().row()))
        view_->setCurrentIndex(model_->index(first, firstVisible()));
    updateFooter();
}

// Without a current cell the first shown row counts as current; -1 means no row is shown.
int ResultGrid::currentRow() const {
    QModelIndex i = view_->currentIndex();
    if (i.isValid()) return i.row();
    for (int r = 0; r < model_->rowCount(); ++r)
        if (isRowShown(r)) return r;
    return -1;
}

void ResultGrid::setCurrentRow(int row) {
    if (row >= 0 && row < model_->rowCount()) view_->setCurrentIndex(model_->index(row, firstVisible()));
}

// The pointer leads into the model's rows, so don't keep it over setRows or clear. Its values are
// those read, without edits made since.
const core::Row* ResultGrid::current() const {
    int r = currentRow();
    return r < 0 ? nullptr : &model_->rows().at(r);
}

QVariant ResultGrid::cellBackground(int row, int column) const {
    return model_->data(model_->index(row, column), Qt::BackgroundRole);
}

void ResultGrid::setRowColour(std::function<std::optional<RowColours>(const core::Row&)> rule) {
    model_->rowColour = std::move(rule);
}

void ResultGrid::setOnEdit(std::function<bool(const core::Row&, const QString&, const QString&)> write) {
    model_->onEdit = std::move(write);
}

// Only the sign matters here: any column from 0 up turns the count on.
void ResultGrid::setFooterColumn(int column) {
    footerColumn_ = column;
    updateFooter();
}

QString ResultGrid::footerText() const { return footer_->text(); }

// The button depends on the filters alone, so it appears even in a grid whose footer count is off.
void ResultGrid::updateFooter() {
    footer_->setVisible(footerColumn_ >= 0);
    int shown = 0;
    for (int r = 0; r < model_->rowCount(); ++r) shown += isRowShown(r) ? 1 : 0;
    // While a filter holds, the rows read are counted beside the rows shown.
    const bool filtering = filterActive();
    QString text;
    if (footerColumn_ >= 0)
        text = filtering ? QStringLiteral("%1 / %2件").arg(shown).arg(model_->rowCount()) : QString::number(shown);
    footer_->setText(text);
    clearFiltersButton_->setVisible(filtering);
}

// Acts on the view's edit triggers only; setData called on the model directly still writes. The
// list for false must match the constructor's.
void ResultGrid::setReadOnly(bool readOnly) {
    view_->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed);
}

void ResultGrid::setWholeRowSelection(bool on) {
    view_->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

}  // namespace ui
