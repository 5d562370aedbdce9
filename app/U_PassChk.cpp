#include "app/U_PassChk.h"

bool TPassChk::StartInt2() { return false; }
