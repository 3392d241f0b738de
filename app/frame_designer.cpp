#include "app/frame_designer.h"

#include <wx/msgdlg.h>
#include <wx/choicdlg.h>
#include <wx/textdlg.h>

#include "app/orrery_frame.h"
#include "db/active_conv.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "designer/object_definitions.h"
#include "designer/table_designer.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"
#include "results/statement_runner.h"
#include "schema/database_dialogs.h"
#include "schema/schema_commands.h"
#include "schema/schema_tree.h"
#include "ui/connection_busy.h"
#include "ui/window_ids.h"

namespace {

// The selected item's place: its kind, database, name and connection.
struct Selected {
    wxTreeItemId item;
    int kind = -1;
    wxString db;
    wxString name;
    Connection* connection = nullptr;
};

Selected SelectedItem(Orrery* frame)
{
    Selected s;
    wxTreeCtrl* tree = frame->schemaTree;
    s.item = tree->GetSelection();
    if (!s.item.IsOk() || s.item == tree->GetRootItem())
        return s;
    s.kind = tree->GetItemImage(s.item);
    int depth = 0;
    switch (s.kind) {
    case KindDatabase:
        depth = 1;
        s.db = tree->GetItemText(s.item);
        break;
    case KindTable:
        depth = 2;
        s.db = tree->GetItemText(AncestorOf(s.item, tree, 1));
        s.name = tree->GetItemText(s.item);
        break;
    case KindProcedure:
    case KindFunction:
    case KindView:
        depth = 3;
        s.db = tree->GetItemText(AncestorOf(s.item, tree, 2));
        s.name = tree->GetItemText(s.item);
        break;
    default:
        s.kind = -1;
        return s;
    }
    s.connection = PageConnectionOf(AncestorOf(s.item, tree, depth), tree, frame->editNotebook);
    return s;
}

bool Free(Connection* connection)
{
    if (!connection)
        return false;
    if (!ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return false;
    }
    return true;
}

ObjectKind KindOf(int treeKind)
{
    switch (treeKind) {
    case KindFunction:
        return ObjectKind::Function;
    case KindView:
        return ObjectKind::View;
    default:
        return ObjectKind::Procedure;
    }
}

// The database's item under the connection's server node, if it is there.
wxTreeItemId DatabaseItem(wxTreeCtrl* tree, EditNotebook* notebook, ConnectionId id, const wxString& db)
{
    const int index = notebook->ServerOfConnection(id);
    if (index < 0)
        return wxTreeItemId();
    const wxTreeItemId server = ServerNodeAt(tree, index);
    if (!server.IsOk())
        return wxTreeItemId();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(server, cookie); item.IsOk(); item = tree->GetNextChild(server, cookie))
        if (tree->GetItemText(item) == db)
            return item;
    return wxTreeItemId();
}

// The database's objects listed again once a statement changed them.
void RefreshDatabase(Orrery* frame, ConnectionId id, const wxString& db)
{
    frame->CallAfter([frame, id, db] {
        const wxTreeItemId item = DatabaseItem(frame->schemaTree, frame->editNotebook, id, db);
        if (!item.IsOk())
            return;
        frame->schemaTree->SelectItem(item);
        wxCommandEvent refresh(wxEVT_MENU, ID_SCHEMA_DB_REFRESH);
        frame->ProcessWindowEvent(refresh);
    });
}

void OpenDesigner(Orrery* frame, bool newTable)
{
    const Selected s = SelectedItem(frame);
    if (s.kind != (newTable ? KindDatabase : KindTable) || !Free(s.connection))
        return;
    const ConnectionId id = s.connection->Id();
    const wxString db = s.db;
    auto* page = new TableDesigner(frame->CurrentResults(), s.connection, frame->queryLog, s.db, s.name,
                                   [frame, id, db] { RefreshDatabase(frame, id, db); });
    frame->CurrentResults()->AddPage(page, newTable ? "New table in " + s.db : "Design " + s.db + "." + s.name, true);
}

// Opens the text in a new query tab of the connection, beside its others:
// nothing the user typed is replaced.
void ShowInEditor(Orrery* frame, Connection* connection, const wxString& text)
{
    const int page = frame->editNotebook->PageOfConnection(connection->Id());
    if (page < 0)
        return;
    const int tab = frame->editNotebook->AddQueryTab(page, text);
    if (tab < 0)
        return;
    frame->editNotebook->SetSelection(static_cast<std::size_t>(tab));
    frame->editNotebook->PageEditor(tab)->SetFocus();
}

// Reads the object's definition on its connection's thread and puts the
// replacing statement into the connection's editor page.
void EditDefinition(Orrery* frame, Connection* connection, ObjectKind kind, const std::string& db,
                    const std::string& name)
{
    const LiteralStyle style = connection->SessionStyle();
    const std::string sql = ShowCreateStatement(kind, db, name, style);
    const ConnectionId id = connection->Id();
    connection->SetBusy(true, false);
    connection->Post([connection, frame, kind, db, sql, style, id](MYSQL* handle) {
        BatchPtr batch(RunBatch(handle, sql.c_str()));
        const ResultNode* node = batch->head;
        std::string definition;
        std::string error;
        const int column = DefinitionColumn(kind);
        if (node && node->kind == ResultRowSet && node->rows > 0 && node->cols > column) {
            const char* cell = node->Cell(static_cast<std::size_t>(node->cols + column));
            definition = ReplacingDefinition(kind, db, cell ? cell : "", style);
            if (definition.empty())
                error = "The server gave no definition to edit (the account may lack the right to read it).";
        } else {
            error = node && node->text ? *node->text : "The definition could not be read.";
        }
        connection->Deliver([connection, frame, definition, error, id] {
            connection->SetBusy(false);
            if (!error.empty()) {
                wxMessageBox(FromServerBytes(error.c_str()), "Edit", wxOK | wxICON_EXCLAMATION, nullptr);
                return;
            }
            if (Connection* live = ConnectionWithId(id))
                ShowInEditor(frame, live, FromServerBytes(definition.c_str()));
        });
    });
}

void EditObject(Orrery* frame)
{
    const Selected s = SelectedItem(frame);
    if ((s.kind != KindProcedure && s.kind != KindFunction && s.kind != KindView) || !Free(s.connection))
        return;
    EditDefinition(frame, s.connection, KindOf(s.kind), ToServerBytes(s.db), ToServerBytes(s.name));
}

// A table's triggers and a database's events are not in the tree: their
// names are read, one is chosen, and it is edited as the tree's objects are.
void EditListed(Orrery* frame, ObjectKind kind)
{
    const Selected s = SelectedItem(frame);
    const bool trigger = kind == ObjectKind::Trigger;
    if (s.kind != (trigger ? KindTable : KindDatabase) || !Free(s.connection))
        return;
    Connection* connection = s.connection;
    const LiteralStyle style = connection->SessionStyle();
    const std::string db = ToServerBytes(s.db);
    const std::string sql =
        trigger ? "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = " +
                      StringLiteral(db, style) + " AND EVENT_OBJECT_TABLE = " + StringLiteral(ToServerBytes(s.name), style) +
                      " ORDER BY ACTION_TIMING, EVENT_MANIPULATION, ACTION_ORDER"
                : "SELECT EVENT_NAME FROM information_schema.EVENTS WHERE EVENT_SCHEMA = " + StringLiteral(db, style) +
                      " ORDER BY EVENT_NAME";
    const wxString where = trigger ? "on the table " + s.name : "in the database " + s.db;
    const ConnectionId id = connection->Id();
    connection->SetBusy(true, false);
    connection->Post([connection, frame, kind, db, sql, where, id, trigger](MYSQL* handle) {
        BatchPtr batch(RunBatch(handle, sql.c_str()));
        std::vector<std::string> names;
        std::string error;
        const ResultNode* node = batch->head;
        if (node && node->kind == ResultRowSet) {
            for (int row = 1; row <= node->rows; ++row) {
                const char* name = node->Cell(static_cast<std::size_t>(row) * node->cols);
                names.push_back(name ? name : "");
            }
        } else {
            error = node && node->text ? *node->text : "The names could not be read.";
        }
        connection->Deliver([connection, frame, kind, db, names, error, where, id, trigger] {
            connection->SetBusy(false);
            const wxString caption = trigger ? "Edit Trigger" : "Edit Event";
            if (!error.empty() || names.empty()) {
                wxMessageBox(error.empty() ? wxString(trigger ? "There is no trigger " : "There is no event ") + where + "."
                                           : FromServerBytes(error.c_str()),
                             caption, wxOK | wxICON_INFORMATION, nullptr);
                return;
            }
            wxArrayString shown;
            for (const std::string& name : names)
                shown.Add(FromServerBytes(name.c_str()));
            wxSingleChoiceDialog choose(frame, (trigger ? "The trigger to edit, " : "The event to edit, ") + where + ":",
                                        caption, shown);
            if (choose.ShowModal() != wxID_OK)
                return;
            Connection* live = ConnectionWithId(id);
            if (live && Free(live))
                EditDefinition(frame, live, kind, db, names[static_cast<std::size_t>(choose.GetSelection())]);
        });
    });
}

void NewObject(Orrery* frame, ObjectKind kind)
{
    const Selected s = SelectedItem(frame);
    if ((s.kind != KindDatabase && s.kind != KindTable) || !s.connection)
        return;
    const LiteralStyle style = s.connection->SessionStyle();
    ShowInEditor(frame, s.connection,
                 FromServerBytes(NewObjectTemplate(kind, ToServerBytes(s.db), ToServerBytes(s.name), style).c_str()));
}

// Where a statement goes, as the question says it: the connection as every
// question names it, with its environment.
wxString Target(const Connection* connection)
{
    const std::string name = connection->Name().empty() ? connection->HostShown() : connection->Name();
    wxString where = wxString::FromUTF8(ConnectionInQuestions(connection->Params().settings, name));
    if (!where.empty())
        where[0] = wxToupper(where[0]);
    return where + ":";
}

// Runs the statement as the user's own (the Message page, the log and the
// history have it); the database's objects are listed again once it worked.
void RunAndRefresh(Orrery* frame, Connection* connection, const wxString& sql, const wxString& db)
{
    const ConnectionId id = connection->Id();
    RunStatements(connection, sql, frame->CurrentResults(), frame->statusBar, frame->dbChoice, frame->queryLog, false,
                  [frame, id, db](const RunOutcome& outcome) {
                      if (outcome.errorNo == 0)
                          RefreshDatabase(frame, id, db);
                  });
}

void DropObject(Orrery* frame)
{
    const Selected s = SelectedItem(frame);
    if ((s.kind != KindTable && s.kind != KindProcedure && s.kind != KindFunction && s.kind != KindView) ||
        !Free(s.connection))
        return;
    const LiteralStyle style = s.connection->SessionStyle();
    const std::string db = ToServerBytes(s.db);
    const std::string name = ToServerBytes(s.name);
    if (s.kind == KindTable) {
        const wxString sql = FromServerBytes(DropTableStatement(db, name, style).c_str());
        // A table goes only once its name is typed, as a database does.
        DropDatabaseDlg dialog(frame, s.name, sql, "table", Target(s.connection));
        if (dialog.ShowModal() != wxID_OK || !dialog.NameTyped())
            return;
        RunAndRefresh(frame, s.connection, sql, s.db);
        return;
    }
    const wxString sql = FromServerBytes(DropObjectStatement(KindOf(s.kind), db, name, style).c_str());
    if (wxMessageBox(Target(s.connection) + "\n\n" + sql + "\n\nThis cannot be undone. Drop it?", "Drop",
                     wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, nullptr) != wxYES)
        return;
    RunAndRefresh(frame, s.connection, sql, s.db);
}

void RenameObject(Orrery* frame)
{
    const Selected s = SelectedItem(frame);
    if ((s.kind != KindTable && s.kind != KindView) || !Free(s.connection))
        return;
    wxTextEntryDialog ask(frame, "New name of " + s.db + "." + s.name + ":", "Rename", s.name);
    if (ask.ShowModal() != wxID_OK || ask.GetValue().empty() || ask.GetValue() == s.name)
        return;
    const LiteralStyle style = s.connection->SessionStyle();
    const wxString sql = FromServerBytes(
        RenameTableStatement(ToServerBytes(s.db), ToServerBytes(s.name), ToServerBytes(ask.GetValue()), style).c_str());
    if (wxMessageBox(Target(s.connection) + "\n\n" + sql + "\n\nRun it?", "Rename", wxYES_NO | wxICON_QUESTION,
                     nullptr) != wxYES)
        return;
    RunAndRefresh(frame, s.connection, sql, s.db);
}

}  // namespace

namespace {

// The tree's commands show their pages in a tab of the item's connection.
void FromTree(Orrery* frame)
{
    frame->ShowTabOfTreeItem(frame->schemaTree->GetSelection());
}

}  // namespace

void BindSchemaEditing(Orrery* frame)
{
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { FromTree(frame); OpenDesigner(frame, true); }, ID_SCHEMA_NEW_TABLE);
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { FromTree(frame); OpenDesigner(frame, false); }, ID_SCHEMA_ALTER_TABLE);
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { FromTree(frame); EditObject(frame); }, ID_SCHEMA_EDIT_OBJECT);
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { FromTree(frame); EditListed(frame, ObjectKind::Trigger); },
                ID_SCHEMA_EDIT_TRIGGER);
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { FromTree(frame); EditListed(frame, ObjectKind::Event); }, ID_SCHEMA_EDIT_EVENT);
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { FromTree(frame); NewObject(frame, ObjectKind::Procedure); },
                ID_SCHEMA_NEW_PROCEDURE);
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { FromTree(frame); NewObject(frame, ObjectKind::Function); },
                ID_SCHEMA_NEW_FUNCTION);
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { FromTree(frame); NewObject(frame, ObjectKind::View); }, ID_SCHEMA_NEW_VIEW);
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { FromTree(frame); NewObject(frame, ObjectKind::Trigger); },
                ID_SCHEMA_NEW_TRIGGER);
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { FromTree(frame); DropObject(frame); }, ID_SCHEMA_DROP_OBJECT);
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { FromTree(frame); RenameObject(frame); }, ID_SCHEMA_RENAME_OBJECT);
}
