// Placeholder until the statement runner lands.
#include "results/statement_runner.h"

void RunStatements(MYSQL*, wxString, ResultNotebook*, wxStatusBar*, wxChoice*, Edit*, bool) {}

void RefreshCurrentDb(MYSQL*, wxStatusBar*, wxChoice*) {}
