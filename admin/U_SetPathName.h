// The data path dialog: asks for the folder of the library database when
// it cannot be found or opened. "閉じる" creates the folders of the path
// and stores it; "キャンセル" asks the program to end.
#pragma once

#include <QDialog>

class DeskServices;
class QLabel;
class QLineEdit;
class QPushButton;

class TSetPathName : public QDialog {
    Q_OBJECT
public:
    explicit TSetPathName(DeskServices& desk, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* DBEdit1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

public slots:
    void Button1Click();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // True when the folder holds the library, or the librarian agreed to a
    // new one there (the data module may then create it once).
    bool newLibraryAgreed(const QString& path);
    DeskServices& desk_;
};
