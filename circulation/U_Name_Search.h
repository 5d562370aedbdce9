#pragma once

#include <QDialog>

class Desk;

class TName_Search : public QDialog {
    Q_OBJECT
public:
    explicit TName_Search(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& desk_;
};
