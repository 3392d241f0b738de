#include "schema/schema_commands.h"

#include <algorithm>

#include <cstdlib>

#include <wx/msgdlg.h>

#include "db/active_conv.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/connection_id.h"
#include "db/handle_info.h"
#include "db/query_batch.h"
#include "db/sql_quote.h"
#include "db/ssh_tunnel.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"
#include "results/statement_runner.h"
#include "results/table_data_view.h"
#include "schema/database_dialogs.h"
#include "schema/routine_definitions.h"
#include "schema/schema_batch.h"
#include "schema/schema_statements.h"
#include "schema/schema_tree.h"
#include "ui/connection_busy.h"
#include "ui/transaction_end.h"
#include "ui/window_ids.h"

namespace {

// How many parent steps lead from an item of this kind to its server node.
int ServerDepth(int kind)
{
    // Tables hang directly under their database, beside the groups, while routines and views sit
    // one level deeper inside a group. The default serves the parameters: parameter, routine,
    // group, database, server makes 4 steps. A new kind at another depth needs its own case.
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

// The item's connection when it can take a command now; null when there is
// none, or after telling the user that it is busy.
Connection* FreeConnectionOf(wxTreeItemId item, int kind, wxTreeCtrl* tree, EditNotebook* editNotebook)
{
    Connection* connection = ConnectionObjectOf(item, kind, tree, editNotebook);
    if (connection && !ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return nullptr;
    }
    return connection;
}

// The database item's label: the item itself is a database at depth 1.
wxString DatabaseOf(wxTreeItemId item, int kind, wxTreeCtrl* tree)
{
    // A procedure has depth 3, so 2 steps lead through its group to the database. A server would
    // give -1 steps, so callers rule that kind out first.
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
            std::string tunnelError;
            std::string notice;
            if (connection->ReconnectFromJob(&tunnelError, &notice)) {
                node->kind = ResultStatus;
                // As the status bar says it: the host typed, and the tunnel;
                // of several hosts the one that answered, and those passed over.
                node->text = connection->HostShown() + (notice.empty() ? "" : " (passed over: " + notice + ")");
            } else if (!tunnelError.empty()) {
                node->kind = ResultError;
                node->text = tunnelError;
            } else {
                MakeStatusNode(handle, node);
                if (node->kind != ResultError) {
                    node->kind = ResultError;
                    node->text = std::string();
                }
                if (!notice.empty())
                    node->text = "No listed host could be used: " + notice;
            }
            batches.emplace_back(new QueryBatch{node, 1});
        },
        [queryLog, editNotebook, id = connection->Id()](SchemaBatches& batches) {
            const ResultNode* node = batches[0]->head;
            const wxString text = FromServerBytes(node->text ? node->text->c_str() : "");
            if (node->kind == ResultError) {
                wxMessageBox(text, "Message", wxOK | wxCENTRE);
                return;
            }
            // The tree's own session is made again like the one that is back.
            editNotebook->RenewCatalogueSession(editNotebook->ServerOfConnection(id));
            const bool readOnly = queryLog->GetReadOnly();
            queryLog->SetReadOnly(false);
            queryLog->AppendText("# Reconnect to Server " + text + "\n");
            queryLog->SetReadOnly(readOnly);
        });
}

// Lists the databases afresh in the server node of the connection the
// session belongs to, if it is still open.
void RelistDatabases(ConnectionId id, wxTreeCtrl* tree, EditNotebook* editNotebook, wxChoice* dbChoice)
{
    const int server = editNotebook->ServerOfConnection(id);
    if (server < 0)
        return;
    for (int page : editNotebook->PagesOfServer(server))
        if (Connection* tab = editNotebook->PageConnection(page))
            tab->NoteSchemaChanged();
    FillServerNode(editNotebook->CatalogueConnection(server), tree, editNotebook, wxString(), dbChoice, false,
                   server);
}

// Asks for the database's name, shows the statement, and only then sends it,
// as the user's own statement (the Message page, the log and the history
// have it); the tree lists the databases again once it has gone.
void DropDatabase(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* editNotebook, wxStatusBar* statusBar,
                  wxChoice* dbChoice, Edit* queryLog, ResultNotebook* resultNotebook)
{
    Connection* connection = FreeConnectionOf(item, KindDatabase, tree, editNotebook);
    if (!connection)
        return;
    const wxString db = tree->GetItemText(item);
    const wxString sql = "DROP DATABASE " + QuoteIdentifier(db);
    DropDatabaseDlg dialog(wxGetTopLevelParent(tree), db, sql);
    if (dialog.ShowModal() != wxID_OK || !dialog.NameTyped())
        return;
    const ConnectionId connectionId = connection->Id();
    RunStatements(connection, sql, resultNotebook, statusBar, dbChoice, queryLog, false,
                  [connectionId, tree, editNotebook, dbChoice](const RunOutcome& outcome) {
                      if (outcome.errorNo != 0)
                          return;
                      // After the run's own end (its reads of the result's keys).
                      tree->CallAfter([connectionId, tree, editNotebook, dbChoice] {
                          RelistDatabases(connectionId, tree, editNotebook, dbChoice);
                      });
                  });
}

// The database's character set, collation, tables, views and size, read
// from information_schema on the connection's thread.
void ShowDatabaseProperties(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* editNotebook)
{
    Connection* connection = FreeConnectionOf(item, KindDatabase, tree, editNotebook);
    if (!connection)
        return;
    const wxString db = tree->GetItemText(item);
    QueryOnConnection(
        connection,
        [db](MYSQL* handle, SchemaBatches& batches) {
            const wxString name = QuoteStringLiteral(SessionLiteralStyle(handle), db);
            const wxString sql =
                "SELECT s.DEFAULT_CHARACTER_SET_NAME, s.DEFAULT_COLLATION_NAME,"
                " (SELECT COUNT(*) FROM information_schema.TABLES t"
                "  WHERE t.TABLE_SCHEMA = s.SCHEMA_NAME AND t.TABLE_TYPE <> 'VIEW'),"
                " (SELECT COUNT(*) FROM information_schema.TABLES t"
                "  WHERE t.TABLE_SCHEMA = s.SCHEMA_NAME AND t.TABLE_TYPE = 'VIEW'),"
                " (SELECT COALESCE(SUM(t.DATA_LENGTH + t.INDEX_LENGTH), 0) FROM information_schema.TABLES t"
                "  WHERE t.TABLE_SCHEMA = s.SCHEMA_NAME)"
                " FROM information_schema.SCHEMATA s WHERE s.SCHEMA_NAME = " +
                name;
            batches.push_back(RunSchemaStatement(handle, sql));
        },
        [db, tree](SchemaBatches& batches) {
            if (!CheckOwnedBatch(batches[0]))
                return;
            const ResultNode* node = batches[0]->head;
            if (!node || node->kind != ResultRowSet || node->rows < 1) {
                wxMessageBox("The database " + db + " is not on the server any more.", "Database Properties",
                             wxOK | wxICON_INFORMATION);
                return;
            }
            auto cell = [node](std::size_t column) {
                const char* value = node->Cell(static_cast<std::size_t>(node->cols) + column);
                return std::string(value ? value : "");
            };
            DatabaseFacts facts;
            facts.characterSet = FromServerBytes(cell(0).c_str()).utf8_string();
            facts.collation = FromServerBytes(cell(1).c_str()).utf8_string();
            facts.tables = std::atoll(cell(2).c_str());
            facts.views = std::atoll(cell(3).c_str());
            facts.bytes = std::strtoull(cell(4).c_str(), nullptr, 10);
            DatabasePropertiesDlg dialog(wxGetTopLevelParent(tree), db, facts);
            dialog.ShowModal();
        });
}

void CloseConnection(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* editNotebook, ResultNotebook* resultNotebook)
{
    const int server = ServerIndexOf(item, tree);
    const std::vector<int> pages = editNotebook->PagesOfServer(server);
    std::vector<ConnectionId> sessions;
    for (int page : pages) {
        Connection* connection = editNotebook->PageConnection(page);
        if (!ConnectionIsFree(connection)) {
            TellConnectionBusy();
            return;
        }
        if (connection)
            sessions.push_back(connection->Id());
    }
    // The tabs' own result pages, and the pages shown where the tree's
    // commands put them.
    bool pending = false;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        for (ConnectionId id : sessions) {
            if (ResultNotebook* own = editNotebook->PageResults(pages[i]))
                pending = pending || AnyPendingOfConnection(own, id);
            if (resultNotebook)
                pending = pending || AnyPendingOfConnection(resultNotebook, id);
        }
    }
    if (pending && wxMessageBox("Changes on rows read on this connection have not been applied. Close it anyway?",
                                "Close Connection", wxYES_NO | wxICON_QUESTION, nullptr) != wxYES)
        return;
    // Pages kept elsewhere stay to be read, and send nothing more.
    if (resultNotebook)
        for (ConnectionId id : sessions)
            DetachPagesOfConnection(resultNotebook, id);
    // Deleting the tabs ends their sessions, with their own result pages.
    editNotebook->DeleteServer(server);
    tree->Delete(item);
}

void RefreshServer(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* editNotebook,
                   wxChoice* dbChoice)
{
    const int server = ServerIndexOf(item, tree);
    Connection* connection = editNotebook->CatalogueConnection(server);
    if (!connection)
        return;
    for (int page : editNotebook->PagesOfServer(server))
        if (Connection* tab = editNotebook->PageConnection(page))
            tab->NoteSchemaChanged();
    connection->NoteSchemaChanged();
    // The old children stay until the new list has arrived.
    FillServerNode(connection, tree, editNotebook, wxString(), dbChoice, false, server);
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
    const wxString db = DatabaseOf(item, kind, schemaTree);
    const wxString label = schemaTree->GetItemText(item);
    if (kind == KindDatabase || kind == KindProcedureGroup || kind == KindFunctionGroup || kind == KindViewGroup) {
        // The catalogue is read on the connection's own session for it, so a
        // tab's long run never holds the tree up.
        const wxTreeItemId server = AncestorOf(item, schemaTree, ServerDepth(kind));
        Connection* catalogue = CatalogueConnectionOf(server, schemaTree, editNotebook);
        if (!catalogue || !ConnectionIsFree(catalogue)) {
            if (catalogue)
                TellConnectionBusy();
            return;
        }
        Connection* tab = PageConnectionOf(server, schemaTree, editNotebook);
        const int childKind = kind == KindProcedureGroup ? KindProcedure
                              : kind == KindFunctionGroup ? KindFunction
                                                          : KindView;
        if (kind != KindDatabase) {
            LoadGroupNode(catalogue, db, kind, item, schemaTree, childKind);
            return;
        }
        // An opened database keeps its children (its Refresh loads them
        // again) but becomes the current tab's database all the same, when
        // that tab is free to take the USE.
        if (catalogue == tab) {
            if (schemaTree->ItemHasChildren(item))
                UseDatabaseNode(tab, label, statusBar, dbChoice);
            else
                LoadDatabaseNode(tab, label, item, schemaTree, statusBar, dbChoice);
            return;
        }
        // The tab follows once the catalogue has found the database.
        auto useInTab = [=] {
            Connection* now = PageConnectionOf(server, schemaTree, editNotebook);
            if (now && ConnectionIsFree(now))
                UseDatabaseNode(now, label, statusBar, dbChoice);
        };
        if (schemaTree->ItemHasChildren(item))
            useInTab();
        else
            LoadDatabaseNode(catalogue, label, item, schemaTree, nullptr, nullptr, useInTab);
        return;
    }
    Connection* connection = FreeConnectionOf(item, kind, schemaTree, editNotebook);
    if (!connection)
        return;

    switch (kind) {
    case KindTable:
        RunStatements(connection, "desc " + QualifiedName(db, label), resultNotebook, statusBar,
                      dbChoice, queryLog, false);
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
            DropDatabase(item, schemaTree, editNotebook, statusBar, dbChoice, queryLog, resultNotebook);
        return;
    case ID_SCHEMA_DB_PROPERTY:
        if (kind == KindDatabase)
            ShowDatabaseProperties(item, schemaTree, editNotebook);
        return;
    case ID_SCHEMA_DB_REFRESH:
        if (kind != KindDatabase)
            return;
        if (Connection* connection = FreeConnectionOf(item, kind, schemaTree, editNotebook))
            connection->NoteSchemaChanged();
        else
            return;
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
        Connection* connection = FreeConnectionOf(item, kind, schemaTree, editNotebook);
        if (!connection)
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
        Connection* connection = FreeConnectionOf(item, kind, schemaTree, editNotebook);
        if (!connection)
            return;
        const wxString db = DatabaseOf(item, kind, schemaTree);
        const wxString table = schemaTree->GetItemText(item);
        TableDataView::Open(resultNotebook, connection, queryLog, db, table);
        return;
    }
    case ID_SCHEMA_SERVER_RECONNECT:
    case ID_SCHEMA_SERVER_CLOSE:
    case ID_SCHEMA_SERVER_REFRESH: {
        if (kind != KindServer)
            return;
        const bool reconnect = id == ID_SCHEMA_SERVER_RECONNECT;
        if (reconnect && !ConnectionIsFree(PageConnectionOf(item, schemaTree, editNotebook))) {
            TellConnectionBusy();
            return;
        }
        if (id != ID_SCHEMA_SERVER_REFRESH) {
            // An open transaction is settled first (Close: on each of the
            // connection's sessions, Reconnect: on the one it reconnects);
            // the command is then taken anew on the same connection's node.
            Connection* current = PageConnectionOf(item, schemaTree, editNotebook);
            const ConnectionId settled = current ? current->Id() : ConnectionId();
            std::vector<Connection*> sessions{current};
            if (!reconnect)
                for (int page : editNotebook->PagesOfServer(ServerIndexOf(item, schemaTree)))
                    if (std::find(sessions.begin(), sessions.end(), editNotebook->PageConnection(page)) ==
                        sessions.end())
                        sessions.push_back(editNotebook->PageConnection(page));
            auto again = [=] {
                const int server = editNotebook->ServerOfConnection(settled);
                const wxTreeItemId node = server < 0 ? wxTreeItemId() : ServerNodeAt(schemaTree, server);
                if (node.IsOk())
                    RunSchemaCommand(id, editNotebook, node, schemaTree, statusBar, dbChoice, queryLog,
                                     resultNotebook);
            };
            for (Connection* session : sessions)
                if (session && !SettleTransactionFirst(session, reconnect ? "Reconnect" : "Close Connection",
                                                       reconnect ? "reconnecting" : "closing it", statusBar, again))
                    return;
        }
        if (id == ID_SCHEMA_SERVER_CLOSE) {
            CloseConnection(item, schemaTree, editNotebook, resultNotebook);
            return;
        }
        if (!reconnect && !ConnectionIsFree(CatalogueConnectionOf(item, schemaTree, editNotebook))) {
            TellConnectionBusy();
            return;
        }
        if (reconnect)
            Reconnect(item, schemaTree, editNotebook, queryLog);
        else
            RefreshServer(item, schemaTree, editNotebook, dbChoice);
        return;
    }
    default:
        // The ids no item carries.
        return;
    }
}
