#pragma once

#include <QDialog>

class Desk;

class TPW : public QDialog {
    Q_OBJECT
public:
    explicit TPW(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& desk_;
};
