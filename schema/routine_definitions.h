#pragma once

#include <wx/treectrl.h>

#include "db/mysql_fwd.h"

class Connection;
class ResultNotebook;

// Lists a routine's parameters under its item (kind routineKind + 1), or shows
// its CREATE text when it has none. definitionKind: 0 procedure, 1 function.
void LoadRoutineNode(Connection* connection, wxString db, wxString routine, wxTreeItemId item,
                     wxTreeCtrl* tree, ResultNotebook* resultNotebook, int routineKind,
                     int definitionKind);

// Writes a routine's or a view's CREATE text onto the result notebook's Text
// page, followed by one blank, and selects that page.
void ShowRoutineDefinition(Connection* connection, wxString db, wxString routine,
                           ResultNotebook* resultNotebook, int definitionKind);
void ShowViewDefinition(Connection* connection, wxString db, wxString view, ResultNotebook* resultNotebook);
