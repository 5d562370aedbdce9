// The window "休館日カレンダー・貸出規則", opened from 初期設定: the library's
// calendar of closed days as a month view (the weekly closed days, the
// national holidays, the librarian's ranges of closed or open days), the
// loan rules by group of users (by 所属) and the two shared settings of
// the counter (延滞中の利用者への貸出, how 延滞日数 are counted). Everything
// is shared by every desk of the library; "保存" writes it in one write.
#pragma once

#include <QDialog>
#include <QVector>

#include "core/LendingRules.h"
#include "core/Overdue.h"

class DeskServices;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
namespace ui {
class RadioGroup;
}

class TCalendar : public QDialog {
    Q_OBJECT
public:
    explicit TCalendar(DeskServices& desk, QWidget* parent = nullptr);

    // What the window holds now, saved or not.
    const core::LendingRulesData& edited() const { return data_; }
    bool changed() const { return dirty_; }

    // ---- Handlers ----------------------------------------------------------
    void FormShow();         // reads the library's rules
    void Calendar1Click();   // a day chosen: its state, and the range boxes set to it
    void ButtonDayClick();   // the chosen day closed or opened
    void ButtonAddClick();   // the range of the boxes added
    void ButtonRemoveClick();  // the chosen range removed
    void ButtonAddGroupClick();
    void ButtonRemoveGroupClick();
    bool ButtonSaveClick();  // false when nothing was stored (a refusal, an error)
    void reject() override;  // closing asks about changes not saved

    // ---- Controls ------------------------------------------------------------
    QTabWidget* PageControl1;
    QCalendarWidget* Calendar1;
    QPushButton* ButtonPriorMonth;  // the month view's own bar: the month
    QLabel* LabelMonth;             // named as "2027年1月"
    QPushButton* ButtonNextMonth;
    QLabel* LabelDay;
    QCheckBox* CheckWeek[8];  // 1 Monday … 7 Sunday
    QCheckBox* CheckHoliday;
    QPushButton* ButtonDay;
    QDateEdit* DateFrom;
    QDateEdit* DateTo;
    QComboBox* ComboKind;  // 0 休館, 1 開館
    QLineEdit* EditMemo;
    QPushButton* ButtonAdd;
    QTableWidget* GridRanges;
    QPushButton* ButtonRemove;
    QTableWidget* GridGroups;
    QPushButton* ButtonAddGroup;
    QPushButton* ButtonRemoveGroup;
    QTableWidget* GridClasses;
    ui::RadioGroup* RadioOverdue;   // 貸す, 警告する, 貸さない
    ui::RadioGroup* RadioCounting;  // 暦日, 開館日
    QPushButton* ButtonSave;
    QPushButton* ButtonClose;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showAll();
    void showMonthName();  // LabelMonth: the month shown
    void paintMonth();
    void showRanges();
    void showGroups();
    void showClasses();
    void weekChanged();
    void setRanges(const QVector<core::CalendarRange>& ranges);
    void markChanged();

    DeskServices& desk_;
    core::LendingRulesData data_;
    QVector<core::ClassEntry> classes_;
    bool dirty_ = false;
    bool filling_ = false;  // the boxes are being filled from data_
};
