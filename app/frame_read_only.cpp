#include "app/frame_read_only.h"

#include "app/orrery_frame.h"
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
            ToggleReadOnly(PageConnectionOf(item, frame->schemaTree, frame->editNotebook), frame->resultNotebook);
        },
        ID_SCHEMA_SERVER_READ_ONLY);
}
