// Book entry of the lending tab: a scanned book number is checked against
// the desk's rules and added to the work list.
#include "circulation/LendingTab.h"

#include "app/Desk.h"

void LendingTab::Edit4KeyPress() {}

void LendingTab::Edit4KeyDown(int) {}
