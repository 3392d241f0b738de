#include "app/frame_read_only.h"

#include <algorithm>
#include <vector>

#include "app/orrery_frame.h"
#include "editor/edit_notebook.h"
#include "results/read_only_gate.h"
#include "schema/schema_tree.h"
#include "ui/window_ids.h"

void AddReadOnlySwitch(wxMenu& menu, Orrery* frame, wxTreeItemId item)
{
    if (!item.IsOk() || frame->schemaTree->GetItemImage(item) != KindServer)
        return;
    const Connection* connection = PageConnectionOf(item, frame->schemaTree, frame->editNotebook);
    if (!connection)
        return;
    menu.AppendCheckItem(ID_SCHEMA_SERVER_READ_ONLY, "Read-Only");
    menu.Check(ID_SCHEMA_SERVER_READ_ONLY, IsReadOnlyConnection(connection));
}

void BindReadOnlySwitch(Orrery* frame)
{
    frame->Bind(
        wxEVT_MENU,
        [frame](wxCommandEvent&) {
            const wxTreeItemId item = frame->schemaTree->GetSelection();
            if (!item.IsOk() || frame->schemaTree->GetItemImage(item) != KindServer)
                return;
            // Every session of the connection: its tabs' (a shared one once)
            // and the tree's.
            EditNotebook* notebook = frame->editNotebook;
            const int server = ServerIndexOf(item, frame->schemaTree);
            std::vector<Connection*> sessions{PageConnectionOf(item, frame->schemaTree, notebook)};
            for (int page : notebook->PagesOfServer(server))
                sessions.push_back(notebook->PageConnection(page));
            sessions.push_back(notebook->CatalogueSession(server));
            std::vector<Connection*> distinct;
            for (Connection* session : sessions)
                if (session && std::find(distinct.begin(), distinct.end(), session) == distinct.end())
                    distinct.push_back(session);
            frame->ShowTabOfTreeItem(item);
            ToggleReadOnly(distinct, frame->CurrentResults());
        },
        ID_SCHEMA_SERVER_READ_ONLY);
}
