#include "schema/schema_commands.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "app/window_ids.h"
#include "db/active_conv.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/handle_info.h"
#include "db/query_batch.h"
#include "db/ssh_tunnel.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"
#include "results/statement_runner.h"
#include "results/table_data_view.h"
#include "schema/routine_definitions.h"
#include "schema/schema_batch.h"
#include "schema/schema_statements.h"
#include "schema/schema_tree.h"

namespace {

// How many parent steps lead from an item of this kind to its server node.
int ServerDepth(int kind)
{
    switch (kind) {
    case KindServer:
        return 0;
    case KindDatabase:
        return 1;
    case KindTable:
    case KindProcedureGroup:
    case KindFunctionGroup:
    case KindViewGroup:
        return 2;
    case KindProcedure:
    case KindFunction:
    case KindView:
        return 3;
    default:
        return 4;
    }
}

Connection* ConnectionObjectOf(wxTreeItemId item, int kind, wxTreeCtrl* tree, EditNotebook* editNotebook)
{
    return PageConnectionOf(AncestorOf(item, tree, ServerDepth(kind)), tree, editNotebook);
}

// The database item's label: the item itself is a database at depth 1.
wxString DatabaseOf(wxTreeItemId item, int kind, wxTreeCtrl* tree)
{
    return tree->GetItemText(AncestorOf(item, tree, ServerDepth(kind) - 1));
}

void Reconnect(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* editNotebook, Edit* queryLog)
{
    Connection* connection = PageConnectionOf(item, tree, editNotebook);
    if (!connection)
        return;
    QueryOnConnection(
        connection,
        [connection](MYSQL* handle, SchemaBatches& batches) {
            // The outcome travels as a status node: an error, or OK with the host.
            auto* node = new ResultNode;
            // A tunnel that has ended is made again at the same socket first.
            std::string tunnelError;
            SshTunnel* tunnel = connection->Tunnel();
            if (tunnel && !tunnel->Restart(&tunnelError)) {
                node->kind = ResultError;
                node->text = tunnelError;
            } else if (ReconnectHandle(handle)) {
                connection->NoteReconnected();
                node->kind = ResultStatus;
                node->text = HandleHostBytes(handle);
            } else {
                MakeStatusNode(handle, node);
                if (node->kind != ResultError) {
                    node->kind = ResultError;
                    node->text = std::string();
                }
            }
            batches.emplace_back(new QueryBatch{node, 1});
        },
        [queryLog](SchemaBatches& batches) {
            const ResultNode* node = batches[0]->head;
            const wxString text = FromServerBytes(node->text ? node->text->c_str() : "");
            if (node->kind == ResultError) {
                wxMessageBox(text, "Message", wxOK | wxCENTRE);
                return;
            }
            const bool readOnly = queryLog->GetReadOnly();
            queryLog->SetReadOnly(false);
            queryLog->AppendText("# Reconnect to Server " + text + "\n");
            queryLog->SetReadOnly(readOnly);
        });
}

void CloseConnection(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* editNotebook)
{
    // Deleting the page ends its connection.
    const int index = ServerIndexOf(item, tree);
    editNotebook->DeleteEditPage(index);
    tree->Delete(item);
}

void RefreshServer(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* editNotebook,
                   wxChoice* dbChoice)
{
    Connection* connection = PageConnectionOf(item, tree, editNotebook);
    if (!connection)
        return;
    connection->NoteSchemaChanged();
    // The old children stay until the new list has arrived.
    FillServerNode(connection, tree, editNotebook, wxString(), dbChoice, false, ServerIndexOf(item, tree));
}

}  // namespace

void ActivateSchemaItem(EditNotebook* editNotebook, wxTreeItemId item, wxTreeCtrl* schemaTree,
                        wxStatusBar* statusBar, wxChoice* dbChoice, Edit* queryLog,
                        ResultNotebook* resultNotebook)
{
    if (!item.IsOk() || item == schemaTree->GetRootItem())
        return;
    const int kind = schemaTree->GetItemImage(item);
    if (kind == KindServer)
        return;
    Connection* connection = ConnectionObjectOf(item, kind, schemaTree, editNotebook);
    if (!connection || !ConnectionIsFree(connection))
        return;
    const wxString db = DatabaseOf(item, kind, schemaTree);
    const wxString label = schemaTree->GetItemText(item);

    switch (kind) {
    case KindDatabase:
        // An opened database keeps its children (its Refresh loads them
        // again) but becomes the session's database all the same.
        if (schemaTree->ItemHasChildren(item))
            UseDatabaseNode(connection, label, statusBar, dbChoice);
        else
            LoadDatabaseNode(connection, label, item, schemaTree, statusBar, dbChoice);
        break;
    case KindTable:
        RunStatements(connection, "desc " + QualifiedName(db, label), resultNotebook, statusBar,
                      dbChoice, queryLog, false);
        break;
    case KindProcedureGroup:
        LoadGroupNode(connection, db, kind, item, schemaTree, KindProcedure);
        break;
    case KindFunctionGroup:
        LoadGroupNode(connection, db, kind, item, schemaTree, KindFunction);
        break;
    case KindViewGroup:
        LoadGroupNode(connection, db, kind, item, schemaTree, KindView);
        break;
    case KindProcedure:
        LoadRoutineNode(connection, db, label, item, schemaTree, resultNotebook, KindProcedure, 0);
        break;
    case KindFunction:
        LoadRoutineNode(connection, db, label, item, schemaTree, resultNotebook, KindFunction, 1);
        break;
    case KindProcedureParam:
        ShowRoutineDefinition(connection, db, schemaTree->GetItemText(schemaTree->GetItemParent(item)),
                              resultNotebook, 0);
        break;
    case KindFunctionParam:
        ShowRoutineDefinition(connection, db, schemaTree->GetItemText(schemaTree->GetItemParent(item)),
                              resultNotebook, 1);
        break;
    case KindView:
        ShowViewDefinition(connection, db, label, resultNotebook);
        break;
    default:
        break;
    }
}

void RunSchemaCommand(int id, EditNotebook* editNotebook, wxTreeItemId item, wxTreeCtrl* schemaTree,
                      wxStatusBar* statusBar, wxChoice* dbChoice, Edit* queryLog,
                      ResultNotebook* resultNotebook)
{
    if (!item.IsOk() || item == schemaTree->GetRootItem())
        return;
    const int kind = schemaTree->GetItemImage(item);

    switch (id) {
    case ID_SCHEMA_DB_DELETE:
        if (kind == KindDatabase)
            wxMessageBox(wxGetTranslation("aa"), "Message", wxOK | wxCENTRE);
        return;
    case ID_SCHEMA_DB_REFRESH:
        if (kind != KindDatabase ||
            !ConnectionIsFree(ConnectionObjectOf(item, kind, schemaTree, editNotebook)))
            return;
        if (Connection* connection = ConnectionObjectOf(item, kind, schemaTree, editNotebook))
            connection->NoteSchemaChanged();
        schemaTree->DeleteChildren(item);
        ActivateSchemaItem(editNotebook, item, schemaTree, statusBar, dbChoice, queryLog,
                           resultNotebook);
        return;
    case ID_SCHEMA_TABLE_PREVIEW:
    case ID_SCHEMA_TABLE_CREATE:
    case ID_SCHEMA_TABLE_STRUCTURE:
    case ID_SCHEMA_TABLE_INDEX:
    case ID_SCHEMA_TABLE_PROPERTY: {
        if (kind != KindTable)
            return;
        Connection* connection = ConnectionObjectOf(item, kind, schemaTree, editNotebook);
        if (!connection || !ConnectionIsFree(connection))
            return;
        bool asText = false;
        // Built from what the connection's thread last read of the session: the
        // handle itself may be in use there.
        const wxString sql = TableCommandStatement(connection->SessionStyle(), id, DatabaseOf(item, kind, schemaTree),
                                                   schemaTree->GetItemText(item), &asText);
        RunStatements(connection, sql, resultNotebook, statusBar, dbChoice, queryLog, asText);
        return;
    }
    case ID_SCHEMA_TABLE_OPEN_DATA: {
        if (kind != KindTable)
            return;
        Connection* connection = ConnectionObjectOf(item, kind, schemaTree, editNotebook);
        if (!connection || !ConnectionIsFree(connection))
            return;
        const wxString db = DatabaseOf(item, kind, schemaTree);
        const wxString table = schemaTree->GetItemText(item);
        auto* view = new TableDataView(resultNotebook, connection, editNotebook, queryLog, db, table);
        resultNotebook->AddPage(view, db + "." + table, true);
        view->Reload();
        return;
    }
    case ID_SCHEMA_SERVER_RECONNECT:
        if (kind == KindServer && ConnectionIsFree(PageConnectionOf(item, schemaTree, editNotebook)))
            Reconnect(item, schemaTree, editNotebook, queryLog);
        return;
    case ID_SCHEMA_SERVER_CLOSE:
        if (kind == KindServer && ConnectionIsFree(PageConnectionOf(item, schemaTree, editNotebook)))
            CloseConnection(item, schemaTree, editNotebook);
        return;
    case ID_SCHEMA_SERVER_REFRESH:
        if (kind == KindServer && ConnectionIsFree(PageConnectionOf(item, schemaTree, editNotebook)))
            RefreshServer(item, schemaTree, editNotebook, dbChoice);
        return;
    default:
        // 14003 ("&Property" of a database) and the ids no item carries.
        return;
    }
}
