#include "history/history_pane.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>

#include "history/history_rows.h"
#include "results/grid_editing.h"
#include "ui/window_ids.h"

namespace {

// The most entries the list shows for one search.
constexpr int shownEntries = 1000;

}  // namespace

HistoryPane::EntryList::EntryList(HistoryPane* pane, wxWindowID id)
    : wxListCtrl(pane, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
      pane(pane)
{
    // The widths follow the order of HistoryColumn, so a new or moved column needs its width moved
    // as well.
    const int widths[HistoryColumnCount] = {140, 420, 160, 60, 80, 100, 160};
    for (int column = 0; column < HistoryColumnCount; ++column)
        AppendColumn(HistoryColumnTitle(column), wxLIST_FORMAT_LEFT, FromDIP(widths[column]));
}

wxString HistoryPane::EntryList::OnGetItemText(long item, long column) const
{
    // The control keeps its own row count until SetItemCount, so an item is checked against
    // entries before it is used.
    if (item < 0 || static_cast<std::size_t>(item) >= pane->entries.size())
        return wxString();
    return HistoryCellText(pane->entries[static_cast<std::size_t>(item)], static_cast<int>(column));
}

HistoryPane::HistoryPane(wxWindow* parent, wxWindowID id, std::string path)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(wxDefaultCoord, 160)), path(std::move(path))
{
    search = new wxSearchCtrl(this, ID_HISTORY_SEARCH);
    search->ShowCancelButton(true);
    search->SetDescriptiveText("Search the history");
    scope = new wxChoice(this, ID_HISTORY_SCOPE);
    scope->Append("This connection");
    scope->Append("All connections");
    scope->SetSelection(0);
    list = new EntryList(this, ID_HISTORY_LIST);
    problem = new wxStaticText(this, wxID_ANY, wxString());
    problem->Hide();

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(search, 1, wxEXPAND | wxRIGHT, FromDIP(4));
    top->Add(scope, 0, wxALIGN_CENTER_VERTICAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND | wxALL, FromDIP(2));
    sizer->Add(problem, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(4));
    sizer->Add(list, 1, wxEXPAND);
    SetSizer(sizer);

    search->Bind(wxEVT_TEXT, &HistoryPane::OnSearchText, this);
    search->Bind(wxEVT_SEARCHCTRL_CANCEL_BTN, [this](wxCommandEvent&) {
        search->Clear();
        Reload();
    });
    scope->Bind(wxEVT_CHOICE, &HistoryPane::OnScope, this);
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &HistoryPane::OnActivated, this);
    Bind(wxEVT_CHAR_HOOK, &HistoryPane::OnCharHook, this);
}

void HistoryPane::Reload()
{
    // The file appears with the first entry written: until then nothing is read.
    if (!store.IsOpen() && !store.OpenForReading(path)) {
        // A failed open leaves the store closed, so the next Reload tries again; once open, the
        // store is kept for later searches.
        entries.clear();
    } else {
        HistoryFilter filter;
        // Without a currentConnection callback the default filter stands, which takes the entries
        // of all connections.
        if (scope->GetSelection() == 0 && currentConnection)
            filter = currentConnection();
        entries = store.Search(search->GetValue().utf8_string(), filter, shownEntries);
    }
    list->SetItemCount(static_cast<long>(entries.size()));
    // The count may be the same as before while the rows differ, so the visible rows are drawn
    // again in any case.
    list->Refresh();
}

void HistoryPane::ShowProblem(const wxString& text)
{
    problem->SetLabel(text);
    problem->Show();
    Layout();
    ApplyColours();
}

void HistoryPane::ApplyColours()
{
    // The Message page's red, made to read on the pane's background.
    ColourNote(problem, true);
}

// The pointer leads into entries and holds until the next Reload; null when no row is selected.
const HistoryEntry* HistoryPane::Selected() const
{
    const long item = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item < 0 || static_cast<std::size_t>(item) >= entries.size())
        return nullptr;
    return &entries[static_cast<std::size_t>(item)];
}

void HistoryPane::OnSearchText(wxCommandEvent&)
{
    Reload();
}

void HistoryPane::OnScope(wxCommandEvent&)
{
    Reload();
}

void HistoryPane::OnActivated(wxListEvent& event)
{
    const long item = event.GetIndex();
    if (item >= 0 && static_cast<std::size_t>(item) < entries.size() && onOpen)
        onOpen(wxString::FromUTF8(entries[static_cast<std::size_t>(item)].sql));
}

void HistoryPane::OnCharHook(wxKeyEvent& event)
{
    // Enter on the list runs the entry (the list itself would take Enter for
    // an activation, which a double-click also is).
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.GetModifiers() == wxMOD_NONE &&
        wxWindow::FindFocus() && (wxWindow::FindFocus() == list || list->IsDescendant(wxWindow::FindFocus()))) {
        if (const HistoryEntry* entry = Selected()) {
            // The text is converted to a string of its own before the call, so onRun may cause a
            // Reload that replaces entries.
            if (onRun)
                onRun(wxString::FromUTF8(entry->sql));
            // Without Skip the key ends here and the list does not also turn it into an
            // activation, which would call onOpen.
            return;
        }
    }
    event.Skip();
}
