#include "schema/db_context_menu.h"

#include "schema/schema_tree.h"
#include "ui/window_ids.h"

std::vector<ContextMenuEntry> ContextMenuEntries(int kind)
{
    switch (kind) {
    case KindServer:
        return {{ID_SCHEMA_SERVER_REFRESH, "Refresh"},
                {ID_SCHEMA_SERVER_RECONNECT, "Reconnect"},
                {ID_SCHEMA_SERVER_CLOSE, "Close Connection"}};
    case KindDatabase:
        return {{ID_SCHEMA_DB_DELETE, "&Drop Database..."},
                {ID_SCHEMA_DB_REFRESH, "&Refresh"},
                {ID_SCHEMA_DB_PROPERTY, "&Property"},
                {ID_SCHEMA_DB_FIND, "Find in Database..."}};
    case KindTable:
        return {{ID_SCHEMA_TABLE_PREVIEW, "Preview"},
                {ID_SCHEMA_TABLE_CREATE, "Show create table"},
                {ID_SCHEMA_TABLE_STRUCTURE, "Show table structure"},
                {ID_SCHEMA_TABLE_INDEX, "Show table index"},
                {ID_SCHEMA_TABLE_PROPERTY, "Property"},
                {ID_SCHEMA_TABLE_OPEN_DATA, "Open Data"},
                {ID_SCHEMA_TABLE_IMPORT_CSV, "Import CSV..."}};
    default:
        return {};
    }
}

DbContextMenu::DbContextMenu(wxTreeCtrl* tree, wxTreeItemId item) : wxMenu(wxString(), 0)
{
    if (!item.IsOk())
        return;
    for (const ContextMenuEntry& entry : ContextMenuEntries(tree->GetItemImage(item)))
        Append(entry.id, wxString::FromUTF8(entry.label), wxString(), wxITEM_NORMAL);
}

DbContextMenu::~DbContextMenu() = default;
