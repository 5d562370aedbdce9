// The reservation notice: the waiting list of one title, shown during
// lending (with "貸出する") and after a return (information only).
#pragma once

#include <QDialog>

class Desk;

class TFgyoumu1_W2 : public QDialog {
    Q_OBJECT
public:
    explicit TFgyoumu1_W2(Desk& desk, QWidget* parent = nullptr);

    // Set by the caller before every showing: PM1 the book number, PM2 its
    // ISBN key; showLend shows "貸出する" (Button1) and its note (Label2).
    void setup(qint64 PM1, const QString& PM2, bool showLend);
    // Shows the window modally; QDialog::Accepted only through "貸出する".
    int showModal();

private:
    Desk& desk_;
    qint64 pm1_ = 0;
    QString pm2_;
};
