#pragma once

#include <string>

#include <wx/treectrl.h>

#include "db/mysql_fwd.h"

class Connection;
class EditNotebook;
class wxChoice;
class wxStatusBar;

// The kind of a tree item, equal to its image index.
enum SchemaItemKind {
    KindServer = 0,
    KindDatabase = 1,
    KindTable = 2,
    KindProcedureGroup = 3,
    KindProcedure = 4,
    KindProcedureParam = 5,
    KindFunctionGroup = 6,
    KindFunction = 7,
    KindFunctionParam = 8,
    KindViewGroup = 9,
    KindView = 10,
};

void FillServerNode(MYSQL* handle, wxTreeCtrl* tree, EditNotebook* notebook, wxString name,
                    wxChoice* dbChoice, bool append, int index);
void LoadDatabaseNode(MYSQL* handle, wxString db, wxTreeItemId item, wxTreeCtrl* tree,
                      wxStatusBar* statusBar, wxChoice* dbChoice);
void LoadGroupNode(MYSQL* handle, wxString db, const std::string& query, wxTreeItemId group,
                   wxTreeCtrl* tree, int childKind);
int ServerIndexOf(wxTreeItemId item, wxTreeCtrl* tree);
MYSQL* ConnectionOf(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* notebook);
// The connection object of the server node item, null when it has no page.
Connection* PageConnectionOf(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* notebook);
wxTreeItemId AncestorOf(wxTreeItemId item, wxTreeCtrl* tree, int n);
