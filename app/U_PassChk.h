#pragma once

class Desk;

// Holder of the start-up access code check; never shown.
class TPassChk {
public:
    explicit TPassChk(Desk& desk) : desk_(desk) {}
    bool StartInt2();

private:
    Desk& desk_;
};
