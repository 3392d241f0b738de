// The schema tree's events as the frame receives them.
#include "app/orrery_frame.h"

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
    ActivateSchemaItem(editNotebook, item, schemaTree, statusBar, dbChoice, queryLog,
                       resultNotebook);
    // The tree toggles an item on a double click that nobody handled, but
    // never on Return; toggled here, both load and then expand (or collapse).
    if (item.IsOk() && schemaTree->ItemHasChildren(item))
        schemaTree->Toggle(item);
}

void Orrery::OnTreeItemMenu(wxTreeEvent& event)
{
    // The command chosen works on the selection, so the clicked item must be it.
    schemaTree->SelectItem(event.GetItem(), true);
    DbContextMenu menu(schemaTree, event.GetItem());
    schemaTree->PopupMenu(&menu, event.GetPoint());
    event.Allow();
}

void Orrery::OnSchemaCommand(wxCommandEvent& event)
{
    // A reopened tab still waiting for its server connects on Reconnect.
    if (event.GetId() == ID_SCHEMA_SERVER_RECONNECT && workspace &&
        !PageConnectionOf(schemaTree->GetSelection(), schemaTree, editNotebook))
        workspace->ReconnectWaiting(true);
    RunSchemaCommand(event.GetId(), editNotebook, schemaTree->GetSelection(), schemaTree, statusBar,
                     dbChoice, queryLog, resultNotebook);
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
