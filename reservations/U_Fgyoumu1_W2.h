// The reservation notice: the waiting list of one title, shown during
// lending (with "貸出する") and after a return (with "取り置きする", which
// keeps the copy on the hold shelf for the first pupil waiting and offers
// the slip for the pupil's class).
#pragma once

#include <QDialog>

class DeskServices;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
namespace ui {
class ResultGrid;
}

class TFgyoumu1_W2 : public QDialog {
    Q_OBJECT
public:
    explicit TFgyoumu1_W2(DeskServices& desk, QWidget* parent = nullptr);

    // Set by the caller before every showing: PM1 the book number, PM2 its
    // ISBN key; showLend shows "貸出する" (Button1) and its note (Label2).
    void setup(qint64 PM1, const QString& PM2, bool showLend);
    // Shows the window modally; QDialog::Accepted only through "貸出する",
    // Kept when "取り置きする" kept the copy.
    int showModal();
    enum { Kept = 2 };

    // "書名の印刷": true for "する" (the notice sheet prints the title).
    bool printTitle() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void FormShow();
    void showCurrentTitle();
    void keepOnShelf();

    DeskServices& desk_;
    qint64 pm1_ = 0;
    QString pm2_;

    QLabel* Label1;
    QLabel* DBText1;
    QLabel* Label2;
    QGroupBox* RadioGroup1;
    QButtonGroup* radioGroup1Items;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button1;
    QPushButton* Button4;  // 取り置きする
    QPushButton* BitBtn2;
    ui::ResultGrid* LibxGrid1;
};
