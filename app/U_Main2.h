#pragma once

#include <QWidget>

class Desk;

class TMain2 : public QWidget {
    Q_OBJECT
public:
    explicit TMain2(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& desk_;
};
