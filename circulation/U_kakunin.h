#pragma once

#include <QDialog>

class Desk;

class Tkakunin : public QDialog {
    Q_OBJECT
public:
    explicit Tkakunin(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& desk_;
};
