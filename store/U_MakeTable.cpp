#include "store/U_MakeTable.h"

#include "store/U_DM.h"

TMakeTable::TMakeTable(TDM& dm) : dm_(dm) {}

QString TMakeTable::workstationScript() { return QString(); }
QString TMakeTable::libraryScript() { return QString(); }
void TMakeTable::MakeHead() {}
void TMakeTable::MakeTBL() {}
