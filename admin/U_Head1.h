#pragma once

#include <QDialog>

class Desk;

class THead1 : public QDialog {
    Q_OBJECT
public:
    explicit THead1(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& desk_;
};
