// The date range dialog "期日の範囲" of the daily lists: a start and an end
// day, both today at every showing. Whenever it closes, OK or Cancel, it
// keeps both days as the range texts in the short date form; only OK leads
// to a list.
#pragma once

#include <QDate>
#include <QDialog>

class DeskServices;
class QDateEdit;
class QLabel;
class QPushButton;

class TSetRenge1 : public QDialog {
    Q_OBJECT
public:
    explicit TSetRenge1(DeskServices& desk, QWidget* parent = nullptr);

    // The short date form of the range texts.
    static const QString ShortDateFormat;

    // The range texts of the last closing (empty before the first).
    const QString& startText() const { return startText_; }
    const QString& endText() const { return endText_; }
    // The range texts read back as days.
    QDate startDate() const;
    QDate endDate() const;

    QLabel* Label1;
    QDateEdit* DateEdit1;
    QLabel* Label3;
    QLabel* Label2;
    QDateEdit* DateEdit2;
    QPushButton* Button1;
    QPushButton* BitBtn2;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    void FormShow();

    DeskServices& desk_;
    QString startText_;
    QString endText_;
};
