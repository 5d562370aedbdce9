// Keeps the support library non-empty; the helpers live in the headers.
#include "support/TestDesk.h"
