#include "schema/db_context_menu.h"

#include "schema/schema_tree.h"
#include "ui/window_ids.h"

std::vector<ContextMenuEntry> ContextMenuEntries(int kind)
{
    switch (kind) {
    case KindServer:
        return {{ID_SCHEMA_SERVER_REFRESH, "Refresh"},
                {ID_SCHEMA_SERVER_RECONNECT, "Reconnect"},
                {ID_SCHEMA_SERVER_CLOSE, "Close Connection"},
                {ID_SCHEMA_SERVER_USERS, "Users"},
                {ID_SCHEMA_SERVER_REPLICATION, "Replication"}};
    case KindDatabase:
        return {{ID_SCHEMA_DB_DELETE, "&Drop Database..."},
                {ID_SCHEMA_DB_REFRESH, "&Refresh"},
                {ID_SCHEMA_DB_PROPERTY, "&Property"},
                {ID_SCHEMA_DB_DUMP, "Dump to SQL File..."},
                {ID_SCHEMA_DB_COPY, "Copy to..."},
                {ID_SCHEMA_NEW_TABLE, "New Table..."},
                {ID_SCHEMA_NEW_PROCEDURE, "New Procedure..."},
                {ID_SCHEMA_NEW_FUNCTION, "New Function..."},
                {ID_SCHEMA_NEW_VIEW, "New View..."},
                {ID_SCHEMA_EDIT_EVENT, "Edit Event..."},
                {ID_SCHEMA_DB_FIND, "Find in Database..."}};
    case KindTable:
        return {{ID_SCHEMA_TABLE_PREVIEW, "Preview"},
                {ID_SCHEMA_TABLE_CREATE, "Show create table"},
                {ID_SCHEMA_TABLE_STRUCTURE, "Show table structure"},
                {ID_SCHEMA_TABLE_INDEX, "Show table index"},
                {ID_SCHEMA_TABLE_PROPERTY, "Property"},
                {ID_SCHEMA_TABLE_OPEN_DATA, "Open Data"},
                {ID_SCHEMA_TABLE_IMPORT_CSV, "Import CSV..."},
                {ID_SCHEMA_TABLE_DUMP, "Dump to SQL File..."},
                {ID_SCHEMA_TABLE_COPY, "Copy to..."},
                {ID_SCHEMA_ALTER_TABLE, "Alter Table..."},
                {ID_SCHEMA_NEW_TRIGGER, "New Trigger..."},
                {ID_SCHEMA_EDIT_TRIGGER, "Edit Trigger..."},
                {ID_SCHEMA_RENAME_OBJECT, "Rename Table..."},
                {ID_SCHEMA_DROP_OBJECT, "Drop Table..."}};
    case KindProcedure:
    case KindFunction:
        return {{ID_SCHEMA_EDIT_OBJECT, "Edit"}, {ID_SCHEMA_DROP_OBJECT, "Drop..."}};
    case KindView:
        return {{ID_SCHEMA_EDIT_OBJECT, "Edit"},
                {ID_SCHEMA_RENAME_OBJECT, "Rename View..."},
                {ID_SCHEMA_DROP_OBJECT, "Drop..."}};
    default:
        return {};
    }
}

DbContextMenu::DbContextMenu(wxTreeCtrl* tree, wxTreeItemId item) : wxMenu(wxString(), 0)
{
    // Returning here leaves an empty menu, as happens for a click beside the items; GetItemImage
    // needs a valid item.
    if (!item.IsOk())
        return;
    for (const ContextMenuEntry& entry : ContextMenuEntries(tree->GetItemImage(item)))
        Append(entry.id, wxString::FromUTF8(entry.label), wxString(), wxITEM_NORMAL);
}

DbContextMenu::~DbContextMenu() = default;
