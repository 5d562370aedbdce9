// The window "延滞・督促": the open loans past their due date on a base
// day, by class, with the list for each homeroom teacher (一覧印刷), a
// reminder slip for each pupil (督促状印刷, counted as a reminder of each
// loan on it once the slips are printed or saved), and the spreadsheet
// export of the grid. Created once per run and shown modally from the
// main window.
#pragma once

#include <QDialog>
#include <functional>

#include "core/ListSort.h"
#include "core/Overdue.h"

class DeskServices;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
namespace ui {
class ResultGrid;
}

class TOverdue : public QDialog {
    Q_OBJECT
public:
    explicit TOverdue(DeskServices& desk, QWidget* parent = nullptr);

    QLabel* Label1;
    QDateEdit* DateEdit1;  // 基準日
    QLabel* Label2;
    QSpinBox* SpinEdit1;   // 延滞日数
    QLabel* Label3;
    QComboBox* ComboBox1;  // クラス: すべて, then SYOZOKU in code order
    QPushButton* Button1;  // 表示
    QCheckBox* CheckBox1;  // 書名を印刷しない
    QLabel* Label4;        // 並べ替え：項目名をクリック
    ui::ResultGrid* DBGrid1;
    QLabel* LabelCount;    // n冊 / m人 of the rows shown
    QPushButton* Button2;  // 一覧印刷
    QPushButton* Button3;  // 督促状印刷
    QPushButton* Button4;  // エクセル出力
    QPushButton* BitBtn1;  // 閉じる(&C)

    // Handlers, guarded where their signals are connected.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void DBGrid1TitleClick(int column);

    // The list last shown, in its own order.
    const core::OverdueList& list() const { return list_; }

    // How the export reaches the spreadsheet program: the desktop's handler
    // in the program; a test records the file instead.
    std::function<bool(const QString& file)> openSpreadsheet;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fillClasses();
    core::OverdueQuery queryOfBoxes() const;
    void showBoxesAgain();
    void showList(const core::OverdueQuery& query);
    void showRows();
    void countShown();
    // The rows the grid shows (its filter boxes applied), in the list's order.
    QVector<core::OverdueRow> shownRows() const;

    DeskServices& desk_;
    core::OverdueList list_;
    core::ListSort sort_;
};
