#pragma once

#include <functional>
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

// The tree's fills ask the server on the connection's own thread: the item
// shows a "loading..." child until the answer arrives and fills it.

// The server node of the connection (appended, or the index-th one) and its
// databases; the connection's database list and, when one of its tabs is
// current, the database choice follow.
void FillServerNode(Connection* connection, wxTreeCtrl* tree, EditNotebook* notebook, wxString name,
                    wxChoice* dbChoice, bool append, int index);
// Makes db the connection's current database and lists its folders and tables;
// then, when that worked, calls loaded.
void LoadDatabaseNode(Connection* connection, wxString db, wxTreeItemId item, wxTreeCtrl* tree,
                      wxStatusBar* statusBar, wxChoice* dbChoice, std::function<void()> loaded = {});
// Makes db the connection's current database, as the USE that LoadDatabaseNode
// sends, for a database item whose children are there already.
void UseDatabaseNode(Connection* connection, wxString db, wxStatusBar* statusBar, wxChoice* dbChoice);
// Fills a folder from the query that GroupQuery gives for its kind.
void LoadGroupNode(Connection* connection, wxString db, int groupKind, wxTreeItemId group,
                   wxTreeCtrl* tree, int childKind);
// The label of the child that stands for an answer still on its way.
extern const char* const loadingLabel;
int ServerIndexOf(wxTreeItemId item, wxTreeCtrl* tree);
// The tree's node of the index-th connection; not ok when there is none.
wxTreeItemId ServerNodeAt(wxTreeCtrl* tree, int index);
MYSQL* ConnectionOf(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* notebook);
// The session of the server node item's connection's current tab (where the
// tree's commands run and show their results), null when it has none.
Connection* PageConnectionOf(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* notebook);
// The session the tree reads the server node item's catalogue on.
Connection* CatalogueConnectionOf(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* notebook);
wxTreeItemId AncestorOf(wxTreeItemId item, wxTreeCtrl* tree, int n);
