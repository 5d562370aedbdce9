#pragma once

#include <QDialog>

class Desk;

class TFgyoumu1 : public QDialog {
    Q_OBJECT
public:
    explicit TFgyoumu1(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& desk_;
};
