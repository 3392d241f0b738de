/*
 * Declares two calls that take a schema tree item, with the windows they may work on passed in by
 * the caller; forward declarations keep those windows' own headers out.
 */
#pragma once

#include <wx/treectrl.h>

#include "db/mysql_fwd.h"

class EditNotebook;
class ResultNotebook;
class Edit;
class wxChoice;
class wxStatusBar;

void ActivateSchemaItem(EditNotebook* editNotebook, wxTreeItemId item, wxTreeCtrl* schemaTree,
                        wxStatusBar* statusBar, wxChoice* dbChoice, Edit* queryLog,
                        ResultNotebook* resultNotebook);
void RunSchemaCommand(int id, EditNotebook* editNotebook, wxTreeItemId item, wxTreeCtrl* schemaTree,
                      wxStatusBar* statusBar, wxChoice* dbChoice, Edit* queryLog,
                      ResultNotebook* resultNotebook);
