#pragma once

#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>

class wxButton;
class wxTextCtrl;

// Asked before a database (or a table: `what` says which) is dropped: where
// it goes, the statement that will be sent, and the name typed again.
// "Drop" is offered only while the name typed is the object's own.
class DropDatabaseDlg : public wxDialog {
public:
    DropDatabaseDlg(wxWindow* parent, const wxString& database, const wxString& statement,
                    const wxString& what = "database", const wxString& target = wxString());

    // Whether the name typed is the database's (exactly, case and all).
    bool NameTyped() const;

    wxTextCtrl* StatementBox() const { return statementBox; }
    wxTextCtrl* NameBox() const { return nameBox; }
    wxButton* DropButton() const { return dropButton; }

private:
    wxString database;
    wxTextCtrl* statementBox = nullptr;
    wxTextCtrl* nameBox = nullptr;
    wxButton* dropButton = nullptr;
};

// A database's facts as information_schema gives them.
struct DatabaseFacts {
    std::string characterSet;
    std::string collation;
    long long tables = 0;  // base tables
    long long views = 0;
    unsigned long long bytes = 0;  // data and indexes of its tables
};

// The facts of one database, shown read-only.
class DatabasePropertiesDlg : public wxDialog {
public:
    DatabasePropertiesDlg(wxWindow* parent, const wxString& database, const DatabaseFacts& facts);

    // The value shown for a label ("Default character set:", ...); "" for none.
    wxString Value(const wxString& label) const;

private:
    std::vector<std::pair<wxString, wxString>> shown;
};
