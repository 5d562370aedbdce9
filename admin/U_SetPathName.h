#pragma once

#include <QDialog>

class Desk;

class TSetPathName : public QDialog {
    Q_OBJECT
public:
    explicit TSetPathName(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& desk_;
};
