#include "schema/database_dialogs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "results/query_export.h"

DropDatabaseDlg::DropDatabaseDlg(wxWindow* parent, const wxString& database, const wxString& statement,
                                 const wxString& what, const wxString& target)
    : wxDialog(parent, wxID_ANY, what == "database" ? "Drop Database" : "Drop Table"), database(database)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const int gap = FromDIP(8);
    const wxString goes = what == "database" ? " goes with all its tables, views, routines and data."
                                             : " goes with all its rows, indexes and triggers.";
    auto* warning = new wxStaticText(this, wxID_ANY,
                                     (target.empty() ? wxString() : target + " ") + "The " + what + " " + database +
                                         goes + " This cannot be undone. The statement sent:");
    warning->Wrap(FromDIP(420));
    sizer->Add(warning, 0, wxALL, gap);
    statementBox = new wxTextCtrl(this, wxID_ANY, statement, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    statementBox->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    sizer->Add(statementBox, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Type the " + what + "'s name to drop it:"), 0,
               wxLEFT | wxRIGHT | wxTOP, gap);
    nameBox = new wxTextCtrl(this, wxID_ANY);
    sizer->Add(nameBox, 0, wxEXPAND | wxALL, gap);

    auto* buttons = new wxStdDialogButtonSizer;
    dropButton = new wxButton(this, wxID_OK, "Drop");
    dropButton->Disable();
    buttons->AddButton(dropButton);
    auto* cancel = new wxButton(this, wxID_CANCEL);
    // Enter in the name box must not drop anything by itself.
    cancel->SetDefault();
    buttons->AddButton(cancel);
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, gap);
    SetSizerAndFit(sizer);
    SetMinSize(GetSize());

    nameBox->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { dropButton->Enable(NameTyped()); });
    nameBox->SetFocus();
    Centre();
}

bool DropDatabaseDlg::NameTyped() const
{
    return nameBox->GetValue() == database;
}

DatabasePropertiesDlg::DatabasePropertiesDlg(wxWindow* parent, const wxString& database,
                                             const DatabaseFacts& facts)
    : wxDialog(parent, wxID_ANY, "Database Properties")
{
    shown = {
        {"Database:", database},
        {"Default character set:", wxString::FromUTF8(facts.characterSet)},
        {"Default collation:", wxString::FromUTF8(facts.collation)},
        {"Tables:", wxString::Format("%lld", facts.tables)},
        {"Views:", wxString::Format("%lld", facts.views)},
        {"Size:", ByteCountText(facts.bytes) +
                      (facts.bytes >= 1024 ? wxString::Format(" (%llu bytes)", facts.bytes) : wxString())},
    };
    const int gap = FromDIP(8);
    auto* grid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(16));
    for (const auto& [label, value] : shown) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        // Read-only text: the values can be selected and copied.
        auto* text = new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition, FromDIP(wxSize(260, -1)),
                                    wxTE_READONLY | wxBORDER_NONE);
        text->SetBackgroundColour(GetBackgroundColour());
        grid->Add(text, 1, wxEXPAND);
    }
    grid->AddGrowableCol(1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, gap * 2);
    auto* note = new wxStaticText(this, wxID_ANY, "Size: data and indexes of its tables, as the server estimates them.");
    note->Wrap(FromDIP(380));
    sizer->Add(note, 0, wxLEFT | wxRIGHT, gap * 2);
    sizer->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, gap);
    SetSizerAndFit(sizer);
    Centre();
}

wxString DatabasePropertiesDlg::Value(const wxString& label) const
{
    for (const auto& [shownLabel, value] : shown)
        if (shownLabel == label)
            return value;
    return wxString();
}
