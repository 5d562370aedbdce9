// The lending commit (F1, "ACTION") and the cancel (F2, "CANCEL").
#include "circulation/LendingTab.h"

#include "app/Desk.h"

void LendingTab::Button1Click() {}

void LendingTab::Button2Click() {}
