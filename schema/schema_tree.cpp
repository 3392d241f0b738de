// Placeholder until the schema tree lands.
#include "schema/schema_tree.h"

#include "editor/edit_notebook.h"

void FillServerNode(MYSQL*, wxTreeCtrl*, EditNotebook*, wxString, wxChoice*, bool, int) {}
void LoadDatabaseNode(MYSQL*, wxString, wxTreeItemId, wxTreeCtrl*, wxStatusBar*, wxChoice*) {}
void LoadGroupNode(MYSQL*, wxString, const std::string&, wxTreeItemId, wxTreeCtrl*, int) {}

int ServerIndexOf(wxTreeItemId item, wxTreeCtrl* tree)
{
    int index = 0;
    for (wxTreeItemId sibling = tree->GetPrevSibling(item); sibling.IsOk();
         sibling = tree->GetPrevSibling(sibling))
        ++index;
    return index;
}

MYSQL* ConnectionOf(wxTreeItemId item, wxTreeCtrl* tree, EditNotebook* notebook)
{
    return notebook->PageHandle(ServerIndexOf(item, tree));
}

wxTreeItemId AncestorOf(wxTreeItemId item, wxTreeCtrl* tree, int n)
{
    for (int i = 0; i < n && item.IsOk(); ++i)
        item = tree->GetItemParent(item);
    return item;
}
