#include "schema/schema_tree.h"

#include <wx/choice.h>

#include "db/active_conv.h"
#include "db/handle_info.h"
#include "db/query_batch.h"
#include "db/tls_settings.h"
#include "editor/edit_notebook.h"
#include "resources/tree_pictures.h"
#include "results/statement_runner.h"
#include "schema/schema_batch.h"
#include "schema/schema_seams.h"
#include "schema/schema_statements.h"

namespace {

// Appends the first column of every row of the batch's first result under parent.
void AppendFirstColumn(const QueryBatch& batch, wxTreeItemId parent, wxTreeCtrl* tree, int kind)
{
    const ResultNode* node = batch.head;
    if (!node || node->kind != ResultRowSet || node->cols < 1)
        return;
    for (int row = 1; row <= node->rows; ++row)
        tree->AppendItem(parent, FromServerBytes(node->Cell(static_cast<std::size_t>(row) * node->cols)),
                         kind);
}

wxTreeItemId NthServerNode(wxTreeCtrl* tree, wxTreeItemId root, int index)
{
    wxTreeItemIdValue cookie;
    wxTreeItemId server = tree->GetFirstChild(root, cookie);
    for (int i = 0; i < index && server.IsOk(); ++i)
        server = tree->GetNextSibling(server);
    return server;
}

}  // namespace

void FillServerNode(MYSQL* handle, wxTreeCtrl* tree, EditNotebook* notebook, wxString name,
                    wxChoice* dbChoice, bool append, int index)
{
    tree->AssignImageList(MakeTreeImageList().release());

    wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk())
        root = tree->AddRoot(name, KindServer);

    wxTreeItemId server;
    if (append)
        server = tree->AppendItem(
            root, ServerNodeLabel(name, SchemaServerVersionText(handle), TlsCipher(handle)),
            KindServer);
    else
        server = NthServerNode(tree, root, index);
    if (!server.IsOk())
        return;

    BatchPtr batch(RunBatch(handle, "show databases"));
    dbChoice->Clear();

    wxString list;
    const ResultNode* node = batch->head;
    if (node && node->kind == ResultRowSet && node->cols >= 1) {
        wxArrayString names;
        for (int row = 1; row <= node->rows; ++row) {
            const wxString db = FromServerBytes(node->Cell(static_cast<std::size_t>(row) * node->cols));
            tree->AppendItem(server, db, KindDatabase);
            if (row > 1)
                list += "\t";
            list += db;
            names.Add(db);
        }
        dbChoice->Append(names);
    }
    tree->Expand(server);

    const int current = dbChoice->FindString(HandleDb(handle));
    if (current != wxNOT_FOUND)
        dbChoice->SetSelection(current);
    batch.reset();

    notebook->SetPageDatabases(list, append, index);
}

void LoadDatabaseNode(MYSQL* handle, wxString db, wxTreeItemId item, wxTreeCtrl* tree,
                      wxStatusBar* statusBar, wxChoice* dbChoice)
{
    BatchPtr use = RunSchemaStatement(handle, UseStatement(db));
    if (!CheckOwnedBatch(use))
        return;
    use.reset();

    wxString tableQuery = "show tables";
    if (SchemaServerVersion(handle) > 4.0) {
        tree->DeleteChildren(item);
        tree->AppendItem(item, "Stored Procedure", KindProcedureGroup);
        tree->AppendItem(item, "Function", KindFunctionGroup);
        tree->AppendItem(item, "View", KindViewGroup);
        tableQuery = TableListQuery(handle, db);
    }

    // A failed table query leaves the folders alone and says nothing.
    BatchPtr tables = RunSchemaStatement(handle, tableQuery);
    AppendFirstColumn(*tables, item, tree, KindTable);
    tables.reset();

    RefreshCurrentDb(handle, statusBar, dbChoice);
}

void LoadGroupNode(MYSQL* handle, wxString db, const std::string& query, wxTreeItemId group,
                   wxTreeCtrl* tree, int childKind)
{
    RunSchemaStatement(handle, UseStatement(db));
    tree->DeleteChildren(group);

    BatchPtr batch(RunBatch(handle, query.c_str()));
    if (!CheckOwnedBatch(batch))
        return;
    AppendFirstColumn(*batch, group, tree, childKind);
}

int ServerIndexOf(wxTreeItemId item, wxTreeCtrl* tree)
{
    int index = 0;
    for (wxTreeItemId sibling = tree->GetPrevSibling(item); sibling.IsOk();
         sibling = tree->GetPrevSibling(sibling))
        ++index;
    return index;
}

MYSQL* ConnectionOf(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* notebook)
{
    return notebook->PageHandle(ServerIndexOf(item, tree));
}

wxTreeItemId AncestorOf(wxTreeItemId item, wxTreeCtrl* tree, int n)
{
    for (int i = 0; i < n && item.IsOk(); ++i)
        item = tree->GetItemParent(item);
    return item;
}
