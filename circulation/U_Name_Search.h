// The name search "Name_Search": finds a user by part of the name when the
// card has been forgotten. Closed with OK, selectedNameId() is the chosen
// user's Name_ID.
#pragma once

#include <QDialog>

class DeskServices;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class ResultGrid;
}

class TName_Search : public QDialog {
    Q_OBJECT
public:
    explicit TName_Search(DeskServices& desk, QWidget* parent = nullptr);

    // The Name_ID of the row selected in XDBGrid1; empty when none.
    QString selectedNameId() const;

    void FormShow();      // the Tel column by the user-number scheme
    void FormActivate();  // the list starts empty
    void Edit1KeyDown();  // Enter: run the search

    QWidget* Panel1;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;  // OK
    QPushButton* BitBtn2;  // キャンセル
    ui::ResultGrid* XDBGrid1;

protected:
    void showEvent(QShowEvent* e) override;

private:
    DeskServices& desk_;
};
