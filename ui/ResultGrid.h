// A read-mostly grid over the rows of one query: captions, display formats,
// hidden and calculated columns, a per-row colour rule, a row-count footer,
// title clicks reported to the owner, at most one editable column written
// back on Enter, and an optional filter box over each column. Every grid of
// the desk is one of these.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/Rows.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace ui {

struct GridColumn {
    GridColumn() = default;
    GridColumn(QString field_, QString caption_, int width_ = 0,
               Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignVCenter, QString format_ = QString())
        : field(std::move(field_)), caption(std::move(caption_)), width(width_), align(align_),
          format(std::move(format_)) {}

    QString field;    // field of the rows; may be empty for a calculated column
    QString caption;  // title shown
    int width = 0;    // pixels; 0 leaves the view's default
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    QString format;   // "0000000": an integer shown with leading zeros to that many digits;
                      // "yyyy/MM/dd": a date in that form (text that is no date shows as it is)
    bool visible = true;
    bool editable = false;
    int maxLength = 0;                                 // for the editable column
    std::function<QString(const core::Row&)> calc;   // calculated display text
};

struct RowColours {
    QColor background;
    QColor text;
};

class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setColumns(QVector<GridColumn> columns);
    QVector<GridColumn>& columns() { return columns_; }
    void setRows(const core::Rows& rows);
    const core::Rows& rows() const { return rows_; }
    QString displayText(int row, int column) const;

    std::function<std::optional<RowColours>(const core::Row&)> rowColour;
    // Writes an edit back; returns false (after telling the user) when it
    // could not be stored. Must not throw.
    std::function<bool(const core::Row&, const QString& field, const QString& value)> onEdit;

    // A table: the rows and columns are the top level's; no cell has children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_.size(); }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : columns_.size();
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    QVector<GridColumn> columns_;
    core::Rows rows_;
    QVector<QVector<QVariant>> edits_;  // values written back, by row and column
};

class ResultGrid : public QWidget {
    Q_OBJECT
public:
    explicit ResultGrid(QWidget* parent = nullptr);
    ~ResultGrid() override;

    void setColumns(QVector<GridColumn> columns);
    int columnCount() const;
    GridColumn& column(int i);
    void setColumnVisible(int i, bool visible);
    bool isColumnVisible(int i) const;

    // Opening shows the rows; closing empties the grid.
    void setRows(const core::Rows& rows);
    void clear();
    bool isOpen() const { return open_; }
    const core::Rows& rows() const { return model_->rows(); }
    int rowCount() const { return model_->rowCount(); }

    int currentRow() const;
    void setCurrentRow(int row);
    const core::Row* current() const;
    QString displayText(int row, int column) const { return model_->displayText(row, column); }
    QVariant cellBackground(int row, int column) const;

    void setRowColour(std::function<std::optional<RowColours>(const core::Row&)> rule);
    void setOnEdit(std::function<bool(const core::Row&, const QString&, const QString&)> write);
    void setFooterColumn(int column);  // shows the row count under the grid; -1 hides it
    QString footerText() const;
    void setReadOnly(bool readOnly);

    // A filter box over each column's title: only the rows whose shown text
    // in that column contains what is typed stay visible (letters in either
    // case). The filters hold over later openings. A box that filters is
    // coloured; while one does, the footer counts the rows shown and the
    // rows read ("2 / 5件") and a button beside it clears every filter.
    void setFilterRow(bool on);
    QLineEdit* filterBox(int column) const;
    bool filterActive() const;
    void clearFilters();
    static QColor activeFilterColour() { return QColor(255, 226, 140); }
    bool isRowShown(int row) const;
    void setWholeRowSelection(bool on);

    QTableView* view() const { return view_; }
    ResultModel* model() const { return model_; }

signals:
    void titleClicked(int column);
    void rowActivated(int row);

private:
    void updateFooter();
    int firstVisible() const;
    void applyFilters();
    void placeFilters();

    ResultModel* model_;
    QTableView* view_;
    QLabel* footer_;
    QPushButton* clearFiltersButton_ = nullptr;
    QWidget* filterBar_ = nullptr;
    QVector<QLineEdit*> filters_;
    int footerColumn_ = -1;
    bool open_ = false;
};

}  // namespace ui
