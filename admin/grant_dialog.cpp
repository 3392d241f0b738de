#include "admin/grant_dialog.h"

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include "db/active_conv.h"
#include "ui/window_ids.h"

GrantDialog::GrantDialog(wxWindow* parent, const std::vector<std::string>& privileges, bool revoke)
    : wxDialog(parent, wxID_ANY, revoke ? "Revoke Privileges" : "Grant Privileges", wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      names(privileges)
{
    wxArrayString shown;
    for (const std::string& privilege : privileges)
        shown.Add(FromServerBytes(privilege.c_str()));
    privilegeList = new wxCheckListBox(this, ID_GRANT_PRIVILEGES, wxDefaultPosition, wxSize(260, 300), shown);
    kindChoice = new wxChoice(this, ID_GRANT_KIND);
    for (const char* kind : {"Everything (*.*)", "Database", "Table", "Procedure", "Function"})
        kindChoice->Append(kind);
    kindChoice->SetSelection(0);
    databaseText = new wxTextCtrl(this, ID_GRANT_DATABASE);
    objectText = new wxTextCtrl(this, ID_GRANT_OBJECT);
    columnsText = new wxTextCtrl(this, ID_GRANT_COLUMNS);
    columnsText->SetHint("all columns");
    grantOption = new wxCheckBox(this, ID_GRANT_OPTION, "With grant option");
    grantOption->Enable(!revoke);

    auto* fields = new wxFlexGridSizer(2, 4, 8);
    fields->AddGrowableCol(1);
    auto row = [&](const char* label, wxWindow* field) {
        fields->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        fields->Add(field, 1, wxEXPAND);
    };
    row("On:", kindChoice);
    row("Database:", databaseText);
    row("Table or routine:", objectText);
    row("Columns (a, b):", columnsText);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(fields, 0, wxEXPAND);
    right->Add(grantOption, 0, wxTOP, 8);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(privilegeList, 1, wxEXPAND | wxRIGHT, 8);
    body->Add(right, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(body, 1, wxEXPAND | wxALL, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
}

std::vector<std::string> GrantDialog::Privileges() const
{
    std::vector<std::string> chosen;
    for (unsigned i = 0; i < privilegeList->GetCount() && i < names.size(); ++i)
        if (privilegeList->IsChecked(i))
            chosen.push_back(names[i]);
    return chosen;
}

GrantObject GrantDialog::Object() const
{
    GrantObject object;
    object.kind = static_cast<GrantObject::Kind>(std::max(0, kindChoice->GetSelection()));
    object.database = ToServerBytes(databaseText->GetValue().Strip(wxString::both));
    object.name = ToServerBytes(objectText->GetValue().Strip(wxString::both));
    wxStringTokenizer columns(columnsText->GetValue(), ",");
    while (columns.HasMoreTokens()) {
        const wxString column = columns.GetNextToken().Strip(wxString::both);
        if (!column.empty())
            object.columns.push_back(ToServerBytes(column));
    }
    return object;
}

bool GrantDialog::WithGrantOption() const
{
    return grantOption->IsEnabled() && grantOption->GetValue();
}
