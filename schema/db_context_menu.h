#pragma once

#include <vector>

#include <wx/menu.h>
#include <wx/treectrl.h>

// One item of the tree's context menu.
struct ContextMenuEntry {
    int id;
    const char* label;
};

// The context menu's items for an item of the given kind, in order; none for
// the kinds that have no commands.
std::vector<ContextMenuEntry> ContextMenuEntries(int kind);

// The tree's popup menu, built on the stack for one popup. Its commands go
// to the frame, which runs them on the tree's selected item.
class DbContextMenu : public wxMenu {
public:
    DbContextMenu(wxTreeCtrl* tree, wxTreeItemId item);
    ~DbContextMenu() override;
};
