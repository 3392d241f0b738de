#include "editor/edit_notebook.h"

#include <algorithm>
#include <vector>

#include <wx/choice.h>
#include <wx/statusbr.h>
#include <wx/tokenzr.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "editor/edit.h"
#include "ui/status_fields.h"

namespace {

template <typename Array>
void EraseAt(Array& array, int index)
{
    if (index >= 0 && index < static_cast<int>(array.size()))
        array.erase(array.begin() + index);
}

}  // namespace

wxBEGIN_EVENT_TABLE(EditNotebook, wxAuiNotebook)
wxEND_EVENT_TABLE()

EditNotebook::EditNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxAuiNotebook(parent, id, position, size, wxAUI_NB_TAB_SPLIT)
{
    Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &EditNotebook::OnPageChanged, this);
}

void EditNotebook::OnPageChanged(wxAuiNotebookEvent& event)
{
    // The frame handles the change too.
    event.Skip();
    if (event.GetEventObject() == this)
        CheckShownFileSoon();
}

void EditNotebook::CheckShownFileSoon()
{
    if (Edit* editor = CurrentEditor())
        editor->CheckFileOnDiskSoon();
}

void EditNotebook::AddEditPage(MYSQL* handle, const wxString& caption)
{
    AddEditPage(handle ? std::make_unique<Connection>(handle) : nullptr, caption);
}

void EditNotebook::AddEditPage(MYSQL* handle, LinkFacts facts, const wxString& caption)
{
    AddEditPage(handle ? std::make_unique<Connection>(handle, std::move(facts)) : nullptr, caption);
}

void EditNotebook::AddEditPage(std::unique_ptr<Connection> connection, const wxString& caption)
{
    auto* editor = new Edit(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxSUNKEN_BORDER | wxVSCROLL, true);
    // The first page of an empty notebook is selected anyway, and its page-changed
    // notification comes before the arrays have its entries.
    AddPage(editor, caption, false);
    pageHandles.push_back(std::move(connection));
    pageEditors.push_back(editor);
    pageDbIndex.push_back(-1);
}

bool EditNotebook::AttachConnection(int index, MYSQL* handle, LinkFacts facts)
{
    if (!handle)
        return false;
    auto connection = std::make_unique<Connection>(handle, std::move(facts));
    if (index < 0 || index >= static_cast<int>(pageHandles.size()) || pageHandles[index])
        return false;
    pageHandles[index] = std::move(connection);
    return true;
}

void EditNotebook::DeleteEditPage(int index)
{
    if (index < 0 || index >= static_cast<int>(GetPageCount()))
        return;
    // DeletePage selects a remaining page and raises page-changed (old selection
    // -1) before it returns. The entries go first so that the frame's handler
    // finds the arrays aligned with the remaining pages, and keptSelection tells
    // SwitchPageDatabases which page, if any, stays selected.
    const int selected = GetSelection();
    keptSelection = selected == index || selected < 0 ? -1 : selected > index ? selected - 1 : selected;
    EraseAt(pageEditors, index);
    EraseAt(pageHandles, index);
    if (index < static_cast<int>(pageDatabases.size()))
        pageDatabases.RemoveAt(index);
    EraseAt(pageDbIndex, index);
    DeletePage(index);
    keptSelection = -1;
}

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

EditNotebook::~EditNotebook()
{
    // Each connection ends its run in flight and closes before the pages go.
    pageHandles.clear();
}

std::vector<MYSQL*> EditNotebook::GetPageHandles() const
{
    std::vector<MYSQL*> handles;
    for (const auto& connection : pageHandles)
        handles.push_back(connection ? connection->Handle() : nullptr);
    return handles;
}

MYSQL* EditNotebook::PageHandle(int index) const
{
    Connection* connection = PageConnection(index);
    return connection ? connection->Handle() : nullptr;
}

Connection* EditNotebook::PageConnection(int index) const
{
    return index >= 0 && index < static_cast<int>(pageHandles.size()) ? pageHandles[index].get() : nullptr;
}

Connection* EditNotebook::CurrentConnection() const
{
    return PageConnection(GetSelection());
}

int EditNotebook::PageOfConnection(ConnectionId connection) const
{
    for (std::size_t i = 0; i < pageHandles.size(); ++i)
        if (pageHandles[i] && pageHandles[i]->Id() == connection)
            return static_cast<int>(i);
    return -1;
}

bool EditNotebook::AnyRunInFlight() const
{
    for (const auto& connection : pageHandles)
        if (connection && connection->Busy())
            return true;
    return false;
}

bool EditNotebook::AnyUserRunInFlight() const
{
    for (const auto& connection : pageHandles)
        if (connection && connection->BusyForUser())
            return true;
    return false;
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

void SwitchPageDatabases(int oldPage, int newPage, EditNotebook* notebook, wxChoice* dbChoice,
                         wxStatusBar* statusBar)
{
    if (notebook->pageDatabases.empty())
        return;
    // A deletion reports the old selection as -1 even when the selected page
    // stays; its choice selection must still be kept.
    if (oldPage == -1)
        oldPage = notebook->keptSelection;
    if (oldPage >= 0 && oldPage < static_cast<int>(notebook->pageDbIndex.size()))
        notebook->pageDbIndex[oldPage] = dbChoice->GetSelection();

    const wxString list = notebook->GetPageDatabases(newPage);
    if (list.empty())
        return;
    dbChoice->Clear();
    wxStringTokenizer names(list, "\t");
    while (names.HasMoreTokens())
        dbChoice->Append(names.GetNextToken());
    const int remembered = newPage >= 0 && newPage < static_cast<int>(notebook->pageDbIndex.size())
                               ? notebook->pageDbIndex[newPage]
                               : -1;
    dbChoice->SetSelection(remembered < static_cast<int>(dbChoice->GetCount()) ? remembered
                                                                                : wxNOT_FOUND);
    ShowStatusDatabase(statusBar, dbChoice->GetStringSelection());
}

void ShowHostStatus(const Connection* connection, wxStatusBar* statusBar, const wxMBConv& conv)
{
    ShowStatusHost(statusBar, FromServerBytes(connection->HostShown().c_str(), conv));
}

void ShowConnectionStatus(const Connection* connection, wxStatusBar* statusBar)
{
    if (!connection)
        return;
    ShowHostStatus(connection, statusBar, ActiveConv());
    ShowStatusUser(statusBar, FromServerBytes(connection->UserBytes().c_str()));
    ShowStatusDatabase(statusBar, FromServerBytes(connection->CurrentDatabase().c_str()));
}
