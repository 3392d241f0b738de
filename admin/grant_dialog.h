#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "admin/account_statements.h"

class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxTextCtrl;

// Which privileges to grant or revoke, on what: the server's own list of
// privileges (SHOW PRIVILEGES) to choose from, the object's kind, database,
// name and columns.
class GrantDialog : public wxDialog {
public:
    GrantDialog(wxWindow* parent, const std::vector<std::string>& privileges, bool revoke);

    // In the server's bytes.
    std::vector<std::string> Privileges() const;
    GrantObject Object() const;
    bool WithGrantOption() const;

    wxCheckListBox* privilegeList = nullptr;
    wxChoice* kindChoice = nullptr;
    wxTextCtrl* databaseText = nullptr;
    wxTextCtrl* objectText = nullptr;
    wxTextCtrl* columnsText = nullptr;
    wxCheckBox* grantOption = nullptr;

private:
    std::vector<std::string> names;
};
