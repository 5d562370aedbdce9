// Returns, lending cancellation and the loan check of the returns tab.
#include "circulation/ReturnsTab.h"

#include "app/Desk.h"

void ReturnsTab::Edit5KeyPress() {}

void ReturnsTab::Edit20KeyPress() {}
