#include "schema/schema_tree.h"

#include <wx/choice.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "db/handle_info.h"
#include "db/query_batch.h"
#include "db/ssh_tunnel.h"
#include "db/tls_settings.h"
#include "editor/edit_notebook.h"
#include "resources/tree_pictures.h"
#include "results/statement_runner.h"
#include "schema/schema_batch.h"
#include "schema/schema_seams.h"
#include "schema/schema_statements.h"
#include "ui/environment_marks.h"

namespace {

// Appends the first column of every row of the batch's first result under parent.
void AppendFirstColumn(const QueryBatch& batch, wxTreeItemId parent, wxTreeCtrl* tree, int kind)
{
    const ResultNode* node = batch.head;
    if (!node || node->kind != ResultRowSet || node->cols < 1)
        return;
    // Row 0 holds the column names, so the data starts at row 1. The first column of a row is cell
    // row * cols: with 3 columns, row 2 begins at cell 6.
    for (int row = 1; row <= node->rows; ++row)
        tree->AppendItem(parent, FromServerBytes(node->Cell(static_cast<std::size_t>(row) * node->cols)),
                         kind);
}

wxTreeItemId NthServerNode(wxTreeCtrl* tree, wxTreeItemId root, int index)
{
    wxTreeItemIdValue cookie;
    wxTreeItemId server = tree->GetFirstChild(root, cookie);
    // With fewer servers than index asks for, the loop ends on an invalid item, which the caller
    // has to check.
    for (int i = 0; i < index && server.IsOk(); ++i)
        server = tree->GetNextSibling(server);
    return server;
}

}  // namespace

const char* const loadingLabel = "loading...";

namespace {

// A child that says the item's answer is on its way.
void ShowLoading(wxTreeCtrl* tree, wxTreeItemId item)
{
    tree->AppendItem(item, loadingLabel);
    tree->Expand(item);
}

// Removes the loading child again (the first child with that label and no picture).
void HideLoading(wxTreeCtrl* tree, wxTreeItemId item)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
         child = tree->GetNextChild(item, cookie)) {
        // The picture is checked too, because a table may itself be called "loading..."; its item
        // carries a kind as picture and stays.
        if (tree->GetItemImage(child) == -1 && tree->GetItemText(child) == loadingLabel) {
            tree->Delete(child);
            // Leaves at once, as the deletion makes the cookie of this walk useless.
            return;
        }
    }
}

// The connection's name, and the path to it through an SSH tunnel.
wxString TunnelledName(const wxString& name, const Connection* connection)
{
    const SshTunnel* tunnel = connection->Tunnel();
    if (tunnel)
        return name + " via " + wxString::FromUTF8(tunnel->Target().destination);
    // Of several listed hosts, the one that answered.
    if (!connection->Params().hostList.empty())
        return name + " on " + wxString::FromUTF8(connection->HostShown());
    return name;
}

}  // namespace

void FillServerNode(Connection* connection, wxTreeCtrl* tree, EditNotebook* notebook, wxString name,
                    wxChoice* dbChoice, bool append, int index)
{
    if (!connection)
        return;
    tree->AssignImageList(MakeTreeImageList().release());

    wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk())
        root = tree->AddRoot(name, KindServer);

    wxTreeItemId server;
    if (append)
        server = tree->AppendItem(
            root, ServerNodeLabel(TunnelledName(name, connection), SchemaServerVersionText(connection),
                                  wxString::FromUTF8(connection->TlsCipherName())),
            KindServer);
    else
        server = NthServerNode(tree, root, index);
    if (!server.IsOk())
        return;
    // (Also when a node made earlier gets its connection: a reopened tab's.)
    MarkServerNodes(tree, [tree, notebook](wxTreeItemId item) { return PageConnectionOf(item, tree, notebook); });
    ShowLoading(tree, server);

    QueryOnConnection(
        connection,
        [](MYSQL* handle, SchemaBatches& batches) {
            batches.emplace_back(RunBatch(handle, "show databases"));
            // The session's database, for the choice's selection.
            batches.emplace_back(new QueryBatch);
            auto* node = new ResultNode;
            node->text = HandleDbBytes(handle);
            batches.back()->head = node;
            batches.back()->count = 1;
        },
        [connection, tree, notebook, dbChoice, server](SchemaBatches& batches) {
            HideLoading(tree, server);
            const int serverIndex = notebook->ServerOfConnection(connection->Id());
            const int currentPage = notebook->GetSelection();
            const bool current = serverIndex >= 0 && serverIndex == notebook->ServerOfPage(currentPage);
            const ResultNode* node = batches[0]->head;
            if (node->errorNo != 0) {
                // The old lists stay; the user hears why nothing came.
                CheckOwnedBatch(batches[0]);
                return;
            }
            tree->DeleteChildren(server);
            wxString list;
            wxArrayString names;
            if (node->kind == ResultRowSet && node->cols >= 1) {
                for (int row = 1; row <= node->rows; ++row) {
                    const wxString db = FromServerBytes(node->Cell(static_cast<std::size_t>(row) * node->cols));
                    tree->AppendItem(server, db, KindDatabase);
                    if (row > 1)
                        list += "\t";
                    list += db;
                    names.Add(db);
                }
            }
            tree->Expand(server);
            notebook->SetServerDatabases(list, serverIndex);
            if (current) {
                dbChoice->Clear();
                dbChoice->Append(names);
                // The current tab's database, which the catalogue's own
                // session does not follow.
                const Connection* shown = notebook->PageConnection(currentPage);
                const std::string database = shown && shown != connection && !shown->CurrentDatabase().empty()
                                                 ? shown->CurrentDatabase()
                                                 : *batches[1]->head->text;
                const int selected = dbChoice->FindString(FromServerBytes(database.c_str()), true);
                if (selected != wxNOT_FOUND)
                    dbChoice->SetSelection(selected);
            }
        });
}

namespace {

// The answer of "select database()" after a USE: the connection notes it, the
// status bar and the database choice show it.
void ShowUsedDatabase(Connection* connection, const QueryBatch& current, wxStatusBar* statusBar,
                      wxChoice* dbChoice)
{
    const ResultNode* node = current.head;
    if (node && node->kind == ResultRowSet && node->rows >= 1 && node->cols >= 1) {
        const char* name = node->Cell(static_cast<std::size_t>(node->cols));
        connection->NoteCurrentDatabase(name ? name : "");
    }
    // The catalogue's own session: its database is no tab's.
    if (statusBar || dbChoice)
        ShowCurrentDbAnswer(current, statusBar, dbChoice);
}

}  // namespace

void UseDatabaseNode(Connection* connection, wxString db, wxStatusBar* statusBar, wxChoice* dbChoice)
{
    QueryOnConnection(
        connection,
        [db](MYSQL* handle, SchemaBatches& batches) {
            batches.push_back(RunSchemaStatement(handle, UseStatement(db)));
            if (batches.back()->head->errorNo != 0)
                return;
            batches.emplace_back(RunBatch(handle, "select database()"));
        },
        [connection, statusBar, dbChoice](SchemaBatches& batches) {
            if (!CheckOwnedBatch(batches[0]))
                return;
            ShowUsedDatabase(connection, *batches[1], statusBar, dbChoice);
        });
}

void LoadDatabaseNode(Connection* connection, wxString db, wxTreeItemId item, wxTreeCtrl* tree,
                      wxStatusBar* statusBar, wxChoice* dbChoice, std::function<void()> loaded)
{
    ShowLoading(tree, item);
    const bool started = QueryOnConnection(
        connection,
        [db](MYSQL* handle, SchemaBatches& batches) {
            batches.push_back(RunSchemaStatement(handle, UseStatement(db)));
            if (batches.back()->head->errorNo != 0)
                return;
            const bool folders = SchemaServerVersion(handle) > 4.0;
            // A failed table query leaves the folders alone and says nothing.
            batches.push_back(RunSchemaStatement(handle, folders ? TableListQuery(SessionLiteralStyle(handle), db) : wxString("show tables")));
            batches.emplace_back(RunBatch(handle, "select database()"));
            batches.emplace_back(folders ? new QueryBatch : nullptr);
        },
        [connection, tree, item, statusBar, dbChoice, loaded](SchemaBatches& batches) {
            HideLoading(tree, item);
            if (!CheckOwnedBatch(batches[0]))
                return;
            if (batches[3]) {
                tree->DeleteChildren(item);
                tree->AppendItem(item, "Stored Procedure", KindProcedureGroup);
                tree->AppendItem(item, "Function", KindFunctionGroup);
                tree->AppendItem(item, "View", KindViewGroup);
            }
            AppendFirstColumn(*batches[1], item, tree, KindTable);
            // The loading child opened the item; it stays open with its answer.
            tree->Expand(item);
            ShowUsedDatabase(connection, *batches[2], statusBar, dbChoice);
            if (loaded)
                loaded();
        });
    if (!started)
        HideLoading(tree, item);
}

void LoadGroupNode(Connection* connection, wxString db, int groupKind, wxTreeItemId group,
                   wxTreeCtrl* tree, int childKind)
{
    ShowLoading(tree, group);
    const bool started = QueryOnConnection(
        connection,
        [db, groupKind](MYSQL* handle, SchemaBatches& batches) {
            // The query names the database: the session's current one stays.
            batches.emplace_back(nullptr);
            batches.push_back(RunSchemaStatement(handle, GroupQuery(SessionLiteralStyle(handle), groupKind, db)));
        },
        [tree, group, childKind](SchemaBatches& batches) {
            tree->DeleteChildren(group);
            if (!CheckOwnedBatch(batches[1]))
                return;
            AppendFirstColumn(*batches[1], group, tree, childKind);
            tree->Expand(group);
        });
    if (!started)
        HideLoading(tree, group);
}

int ServerIndexOf(wxTreeItemId item, wxTreeCtrl* tree)
{
    int index = 0;
    // Counts the siblings before the item: the third server gives 2. Only right for server nodes;
    // a database or table has to be led up with AncestorOf first.
    for (wxTreeItemId sibling = tree->GetPrevSibling(item); sibling.IsOk();
         sibling = tree->GetPrevSibling(sibling))
        ++index;
    return index;
}

wxTreeItemId ServerNodeAt(wxTreeCtrl* tree, int index)
{
    return NthServerNode(tree, tree->GetRootItem(), index);
}

MYSQL* ConnectionOf(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* notebook)
{
    return notebook->PageHandle(notebook->PageOfServer(ServerIndexOf(item, tree)));
}

Connection* PageConnectionOf(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* notebook)
{
    return notebook->PageConnection(notebook->PageOfServer(ServerIndexOf(item, tree)));
}

Connection* CatalogueConnectionOf(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* notebook)
{
    return notebook->CatalogueConnection(ServerIndexOf(item, tree));
}

wxTreeItemId AncestorOf(wxTreeItemId item, wxTreeCtrl* tree, int n)
{
    // Climbing past the root gives an invalid item and ends the loop, so the caller has to check
    // the result.
    for (int i = 0; i < n && item.IsOk(); ++i)
        item = tree->GetItemParent(item);
    return item;
}
