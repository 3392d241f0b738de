#include "navigate/referencing_rows_dialog.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "db/active_conv.h"

namespace {

wxString Text(const std::string& bytes)
{
    return FromServerBytes(bytes.c_str());
}

}  // namespace

ReferencingRowsDialog::ReferencingRowsDialog(wxWindow* parent, const wxString& table, std::vector<ReferencingKey> found)
    : wxDialog(parent, wxID_ANY, "Rows referencing this", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      keys(std::move(found))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              keys.empty() ? "No foreign key refers to " + table + "."
                                           : "The keys that refer to this row of " + table + ":"),
             0, wxALL, 6);
    list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(560, 220)), wxLC_REPORT | wxLC_SINGLE_SEL);
    list->AppendColumn("Table", wxLIST_FORMAT_LEFT, FromDIP(200));
    list->AppendColumn("Key", wxLIST_FORMAT_LEFT, FromDIP(220));
    list->AppendColumn("Rows", wxLIST_FORMAT_RIGHT, FromDIP(100));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const ReferencingKey& each = keys[i];
        const long item = list->InsertItem(static_cast<long>(i), Text(each.key.db) + "." + Text(each.key.table));
        list->SetItem(item, 1, Text(each.key.name));
        list->SetItem(item, 2, each.count >= 0 ? wxString::Format("%lld", each.count) : Text(each.note));
    }
    top->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* open = new wxButton(this, wxID_OPEN, "Open");
    buttons->Add(open, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CLOSE, "Close"), 0);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(top);
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ReferencingRowsDialog::OnActivated, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Open(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)); },
         wxID_OPEN);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    if (!keys.empty())
        list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void ReferencingRowsDialog::Open(long index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= keys.size() || !onOpen)
        return;
    const ReferencingKey& chosen = keys[static_cast<std::size_t>(index)];
    // A key whose rows could not be counted has no condition to open them by.
    if (chosen.condition.empty())
        return;
    onOpen(chosen);
}

void ReferencingRowsDialog::OnActivated(wxListEvent& event)
{
    Open(event.GetIndex());
}
