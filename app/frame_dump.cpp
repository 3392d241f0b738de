#include "app/frame_dump.h"

#include <wx/msgdlg.h>

#include "app/orrery_frame.h"
#include "db/active_conv.h"
#include "db/connection.h"
#include "dump/dump_catalogue.h"
#include "dump/dump_dialog.h"
#include "dump/dump_run.h"
#include "editor/edit_notebook.h"
#include "schema/schema_tree.h"
#include "ui/connection_busy.h"
#include "ui/window_ids.h"

namespace {

// What a command was given: the connection, its database, and the table
// when it came from a table's item.
struct DumpSubject {
    Connection* connection = nullptr;
    wxString database;
    wxString table;
};

void ShowDumpDialog(Orrery* frame, const DumpSubject& subject, bool copy, const DumpTableList& list)
{
    if (!list.error.empty() || list.tables.empty()) {
        wxMessageBox(list.error.empty() ? wxString::Format("The database %s has no tables.", subject.database)
                                        : "The tables could not be read: " + FromServerBytes(list.error.c_str()),
                     copy ? "Copy to Connection" : "Dump to SQL File", wxOK | wxICON_EXCLAMATION, nullptr);
        return;
    }
    std::vector<wxString> shown;
    for (const DumpListedTable& table : list.tables)
        shown.push_back(FromServerBytes(table.name.c_str()));
    // The open connections by their pages' names, the subject's own first picked.
    EditNotebook* notebook = frame->editNotebook;
    std::vector<wxString> targets;
    std::vector<Connection*> targetConnections;
    int own = -1;
    const int subjectServer = notebook->ServerOfConnection(subject.connection->Id());
    for (int server = 0; server < notebook->ServerCount(); ++server) {
        // A connection's current tab stands for it (its sessions are alike).
        Connection* connection = notebook->PageConnection(notebook->PageOfServer(server));
        if (!connection)
            continue;
        if (server == subjectServer) {
            own = static_cast<int>(targets.size());
            connection = subject.connection;
        }
        targets.push_back(notebook->ServerName(server));
        targetConnections.push_back(connection);
    }
    // Another connection is the likelier target of a copy.
    const int defaultTarget = targets.size() > 1 ? (own == 0 ? 1 : 0) : own;
    DumpDlg dialog(frame, copy ? DumpDlg::Mode::Copy : DumpDlg::Mode::File, subject.database, list, shown,
                   subject.table, targets, defaultTarget);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The dump's sessions read and write in utf8mb4, whatever the page's encoding.
    DumpOptions options = dialog.Options();
    options.database = std::string(subject.database.utf8_str());
    if (!copy) {
        StartDump(frame, subject.connection, options, dialog.Path(), frame->CurrentResults(), frame->statusBar);
        return;
    }
    const int target = dialog.Target();
    if (target < 0 || target >= static_cast<int>(targetConnections.size()))
        return;
    if (targetConnections[static_cast<std::size_t>(target)] == subject.connection &&
        dialog.TargetDatabase() == subject.database) {
        wxMessageBox("A database cannot be copied onto itself: name another database.", "Copy to Connection",
                     wxOK | wxICON_EXCLAMATION, nullptr);
        return;
    }
    StartCopy(frame, subject.connection, options, targetConnections[static_cast<std::size_t>(target)],
              std::string(dialog.TargetDatabase().utf8_str()), targets[static_cast<std::size_t>(target)],
              frame->CurrentResults(),
              frame->statusBar);
}

// The table list is read on the subject's connection (a short read); the
// dump itself runs on sessions of its own.
void AskAndStart(Orrery* frame, const DumpSubject& subject, bool copy)
{
    if (!subject.connection) {
        wxMessageBox("No connection is open.", "Message", wxOK, nullptr);
        return;
    }
    if (subject.database.empty()) {
        wxMessageBox("Choose a database first.", copy ? "Copy to Connection" : "Dump to SQL File",
                     wxOK | wxICON_INFORMATION, nullptr);
        return;
    }
    if (!ConnectionIsFree(subject.connection)) {
        TellConnectionBusy();
        return;
    }
    Connection* connection = subject.connection;
    const std::string database = ToServerBytes(subject.database);
    connection->Post([frame, connection, subject, copy, database](MYSQL* handle) {
        DumpTableList list = ReadDumpTableList(handle, database);
        connection->Deliver([frame, subject, copy, list] { ShowDumpDialog(frame, subject, copy, list); });
    });
}

DumpSubject SubjectOfTreeItem(Orrery* frame)
{
    DumpSubject subject;
    wxTreeCtrl* tree = frame->schemaTree;
    const wxTreeItemId item = tree->GetSelection();
    if (!item.IsOk())
        return subject;
    const int kind = tree->GetItemImage(item);
    if (kind != KindDatabase && kind != KindTable)
        return subject;
    const wxTreeItemId database = kind == KindTable ? AncestorOf(item, tree, 1) : item;
    subject.database = tree->GetItemText(database);
    if (kind == KindTable)
        subject.table = tree->GetItemText(item);
    subject.connection = PageConnectionOf(AncestorOf(database, tree, 1), tree, frame->editNotebook);
    return subject;
}

}  // namespace

void BindDump(Orrery* frame)
{
    auto fromTree = [frame](bool copy) { return [frame, copy](wxCommandEvent&) {
        frame->ShowTabOfTreeItem(frame->schemaTree->GetSelection());
        AskAndStart(frame, SubjectOfTreeItem(frame), copy);
    }; };
    frame->Bind(wxEVT_MENU, fromTree(false), ID_SCHEMA_DB_DUMP);
    frame->Bind(wxEVT_MENU, fromTree(false), ID_SCHEMA_TABLE_DUMP);
    frame->Bind(wxEVT_MENU, fromTree(true), ID_SCHEMA_DB_COPY);
    frame->Bind(wxEVT_MENU, fromTree(true), ID_SCHEMA_TABLE_COPY);
    frame->Bind(
        wxEVT_MENU,
        [frame](wxCommandEvent&) {
            DumpSubject subject;
            subject.connection = frame->editNotebook->CurrentConnection();
            if (subject.connection)
                subject.database = FromServerBytes(subject.connection->CurrentDatabase().c_str());
            AskAndStart(frame, subject, false);
        },
        ID_MENU_DUMP);
}
