#include "app/frame_admin.h"

#include <tuple>

#include <wx/msgdlg.h>

#include "admin/admin_pane.h"
#include "admin/processes_view.h"
#include "admin/replication_view.h"
#include "admin/server_status_view.h"
#include "admin/users_view.h"
#include "app/orrery_frame.h"
#include "db/connection.h"
#include "editor/edit_notebook.h"
#include "schema/schema_tree.h"
#include "ui/window_ids.h"

namespace {

const char* const processesPane = "Processes";
const char* const serverStatusPane = "ServerStatus";
const char* const usersPane = "Users";
const char* const replicationPane = "Replication";

AdminPane* PaneNamed(Orrery* frame, const char* name)
{
    wxAuiPaneInfo& info = frame->auiManager.GetPane(name);
    return info.IsOk() ? static_cast<AdminPane*>(info.window) : nullptr;
}

void SetCaption(Orrery* frame, const char* name, const wxString& title)
{
    wxAuiPaneInfo& info = frame->auiManager.GetPane(name);
    AdminPane* pane = PaneNamed(frame, name);
    if (!pane)
        return;
    const wxString shown = pane->ShownName();
    info.Caption(shown.empty() ? title : title + " - " + shown);
    frame->auiManager.Update();
}

void AddPane(Orrery* frame, const char* name, const wxString& title, const wxString& what, int position,
             AdminPane::PageMaker makePage)
{
    // A connection is open while one of its tabs is.
    EditNotebook* notebook = frame->editNotebook;
    auto* pane = new AdminPane(frame, what, std::move(makePage), [notebook](unsigned long key) {
        for (int page = 0; page < static_cast<int>(notebook->GetPageCount()); ++page)
            if (notebook->PageServerKey(page) == key)
                return true;
        return false;
    });
    frame->auiManager.AddPane(pane, wxAuiPaneInfo()
                                        .Name(name)
                                        .Caption(title)
                                        .Bottom()
                                        .Layer(0)
                                        .Row(1)
                                        .Position(position)
                                        .BestSize(900, 320)
                                        .MaximizeButton(true)
                                        .Hide());
    pane->onChange = [frame, name, title] { SetCaption(frame, name, title); };
}

// The page of the tab's connection (the current tab's when below 0).
void OpenFor(Orrery* frame, const char* name, const wxString& title, int page = -1)
{
    EditNotebook* notebook = frame->editNotebook;
    if (page < 0)
        page = notebook->GetSelection();
    Connection* connection = page >= 0 ? notebook->PageConnection(page) : nullptr;
    if (!connection) {
        wxMessageBox("No connection is open.", title, wxOK | wxICON_INFORMATION, frame);
        return;
    }
    const wxString connectionName = notebook->ServerName(notebook->ServerOfPage(page));
    PaneNamed(frame, name)->Open(notebook->PageServerKey(page), *connection, connectionName);
    frame->auiManager.GetPane(name).Show();
    frame->auiManager.Update();
}

}  // namespace

AdminPane* ProcessesPane(Orrery* frame)
{
    return PaneNamed(frame, processesPane);
}

AdminPane* ServerStatusPane(Orrery* frame)
{
    return PaneNamed(frame, serverStatusPane);
}

AdminPane* UsersPane(Orrery* frame)
{
    return PaneNamed(frame, usersPane);
}

AdminPane* ReplicationPane(Orrery* frame)
{
    return PaneNamed(frame, replicationPane);
}

void AddAdminPanes(Orrery* frame)
{
    AddPane(frame, processesPane, "Processes", "process list", 0,
            [](wxWindow* parent, const Connection& model, const wxString& connectionName) -> wxWindow* {
                return new ProcessesView(parent, model, connectionName);
            });
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { OpenFor(frame, processesPane, "Processes"); },
                ID_MENU_PROCESSES);
    AddPane(frame, serverStatusPane, "Server Status", "server status", 1,
            [frame](wxWindow* parent, const Connection& model, const wxString& connectionName) -> wxWindow* {
                auto* view = new ServerStatusView(parent, model, connectionName);
                // The page shown is the current editor page's connection's.
                view->runInEditor = [frame](const wxString& statement) { frame->RunOnCurrentPage(statement, false); };
                return view;
            });
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { OpenFor(frame, serverStatusPane, "Server Status"); },
                ID_MENU_SERVER_STATUS);
    AddPane(frame, usersPane, "Users", "account list", 2,
            [](wxWindow* parent, const Connection& model, const wxString& connectionName) -> wxWindow* {
                return new UsersView(parent, model, connectionName);
            });
    AddPane(frame, replicationPane, "Replication", "replication page", 3,
            [](wxWindow* parent, const Connection& model, const wxString& connectionName) -> wxWindow* {
                return new ReplicationView(parent, model, connectionName);
            });
    // From the server node's menu: that node's connection.
    for (const auto& [id, name, title] : {std::make_tuple(ID_SCHEMA_SERVER_USERS, usersPane, "Users"),
                                          std::make_tuple(ID_SCHEMA_SERVER_REPLICATION, replicationPane, "Replication")})
        frame->Bind(
            wxEVT_MENU,
            [frame, name = name, title = title](wxCommandEvent&) {
                const wxTreeItemId item = frame->schemaTree->GetSelection();
                if (item.IsOk() && frame->schemaTree->GetItemImage(item) == KindServer)
                    OpenFor(frame, name, title,
                            frame->editNotebook->PageOfServer(ServerIndexOf(item, frame->schemaTree)));
            },
            id);
    // The panes follow the editor page shown.
    frame->editNotebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, [frame](wxAuiNotebookEvent& event) {
        const int page = frame->editNotebook->GetSelection();
        const unsigned long key = page >= 0 ? frame->editNotebook->PageServerKey(page) : 0;
        for (AdminPane* pane : {ProcessesPane(frame), ServerStatusPane(frame), UsersPane(frame),
                                 ReplicationPane(frame)})
            if (pane)
                pane->Follow(key);
        event.Skip();
    });
}
