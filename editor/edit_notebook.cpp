// Placeholder until the editor notebook lands.
#include "editor/edit_notebook.h"

#include <wx/choice.h>
#include <wx/statusbr.h>

#include "db/handle_info.h"
#include "editor/edit.h"

EditNotebook::EditNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxAuiNotebook(parent, id, position, size, wxAUI_NB_TAB_SPLIT)
{
}

void EditNotebook::AddEditPage(MYSQL* handle, const wxString& caption)
{
    auto* editor = new Edit(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxSUNKEN_BORDER | wxVSCROLL, true);
    AddPage(editor, caption, false);
    pageHandles.push_back(handle);
    pageEditors.push_back(editor);
    pageDbIndex.push_back(-1);
}

void EditNotebook::DeleteEditPage(int) {}

void EditNotebook::SetPageDatabases(const wxString& list, bool append, int index)
{
    if (append)
        pageDatabases.Add(list);
    else if (index >= 0 && index < static_cast<int>(pageDatabases.size()))
        pageDatabases[index] = list;
}

wxString EditNotebook::GetPageDatabases(int index) const
{
    return index >= 0 && index < static_cast<int>(pageDatabases.size()) ? pageDatabases[index]
                                                                        : wxString();
}

MYSQL* EditNotebook::PageHandle(int index) const
{
    return index >= 0 && index < static_cast<int>(pageHandles.size()) ? pageHandles[index] : nullptr;
}

MYSQL* EditNotebook::CurrentHandle() const
{
    return PageHandle(GetSelection());
}

Edit* EditNotebook::CurrentEditor() const
{
    const int index = GetSelection();
    return index >= 0 && index < static_cast<int>(pageEditors.size()) ? pageEditors[index] : nullptr;
}

void SwitchPageDatabases(int, int, EditNotebook*, wxChoice*, wxStatusBar*) {}

void ShowConnectionStatus(MYSQL* handle, wxStatusBar* statusBar)
{
    statusBar->SetStatusText(HandleHost(handle), 1);
    statusBar->SetStatusText(HandleUser(handle), 2);
    statusBar->SetStatusText(HandleDb(handle), 3);
}
