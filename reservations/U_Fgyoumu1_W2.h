#pragma once

#include <QDialog>

class Desk;

class TFgyoumu1_W2 : public QDialog {
    Q_OBJECT
public:
    explicit TFgyoumu1_W2(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& desk_;
};
