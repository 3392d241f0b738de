// The schema tree's events as the frame receives them.
#include "app/orrery_frame.h"

#include "app/frame_read_only.h"
#include "app/frame_workspace.h"
#include "editor/completion_names.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "schema/db_context_menu.h"
#include "schema/schema_commands.h"
#include "schema/schema_tree.h"
#include "ui/window_ids.h"

void Orrery::OnTreeItemActivated(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    ShowTabOfTreeItem(item);
    ActivateSchemaItem(editNotebook, item, schemaTree, statusBar, dbChoice, queryLog,
                       CurrentResults());
    // The tree toggles an item on a double click that nobody handled, but
    // never on Return; toggled here, both load and then expand (or collapse).
    if (item.IsOk() && schemaTree->ItemHasChildren(item))
        schemaTree->Toggle(item);
}

void Orrery::ShowTabOfTreeItem(wxTreeItemId item)
{
    if (!item.IsOk() || item == schemaTree->GetRootItem())
        return;
    // The item's server node: the child of the (hidden) root above it.
    while (schemaTree->GetItemParent(item).IsOk() && schemaTree->GetItemParent(item) != schemaTree->GetRootItem())
        item = schemaTree->GetItemParent(item);
    const int server = ServerIndexOf(item, schemaTree);
    if (editNotebook->ServerOfPage(editNotebook->GetSelection()) == server)
        return;
    const int page = editNotebook->PageOfServer(server);
    if (page >= 0)
        editNotebook->SetSelection(static_cast<size_t>(page));
}

void Orrery::OnTreeItemMenu(wxTreeEvent& event)
{
    // The command chosen works on the selection, so the clicked item must be it.
    schemaTree->SelectItem(event.GetItem(), true);
    DbContextMenu menu(schemaTree, event.GetItem());
    AddReadOnlySwitch(menu, this, event.GetItem());
    schemaTree->PopupMenu(&menu, event.GetPoint());
    event.Allow();
}

void Orrery::OnSchemaCommand(wxCommandEvent& event)
{
    ShowTabOfTreeItem(schemaTree->GetSelection());
    // A reopened tab still waiting for its server connects on Reconnect.
    if (event.GetId() == ID_SCHEMA_SERVER_RECONNECT && workspace &&
        !PageConnectionOf(schemaTree->GetSelection(), schemaTree, editNotebook))
        workspace->ReconnectWaiting(true);
    RunSchemaCommand(event.GetId(), editNotebook, schemaTree->GetSelection(), schemaTree, statusBar,
                     dbChoice, queryLog, CurrentResults());
    FocusCurrentEditor();
}

void Orrery::OnTreeBeginDrag(wxTreeEvent& event)
{
    event.Allow();
}

void Orrery::OnTreeEndDrag(wxTreeEvent& event)
{
    // Released over no item, the event names none and only the blank goes in.
    const wxTreeItemId item = event.GetItem();
    wxString label = item.IsOk() ? schemaTree->GetItemText(item) : wxString();
    // A database object's name that is not a plain word goes in backquoted,
    // ready for a statement; other labels go in as they read.
    switch (item.IsOk() ? schemaTree->GetItemImage(item) : -1) {
    case KindDatabase:
    case KindTable:
    case KindProcedure:
    case KindFunction:
    case KindView:
        label = CompletionName(label);
        break;
    default:
        break;
    }
    if (Edit* editor = editNotebook->CurrentEditor())
        editor->AppendText(" " + label);
    event.Allow();
}
