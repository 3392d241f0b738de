#pragma once

#include <vector>

#include <wx/dialog.h>

#include "dump/dump_catalogue.h"
#include "dump/dump_writer.h"

class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxSpinCtrl;
class wxTextCtrl;

// What to dump and where: the database's tables and views (all, or the one
// the command was given for), structure and data, views, routines,
// triggers and events, DROP before CREATE, the size of the INSERTs, and
// the file or (for a copy) the open connection and database written to.
// Tables whose engine has no transactions are named, with the choice to
// lock every table for the read instead of the snapshot.
class DumpDlg : public wxDialog {
public:
    enum class Mode { File, Copy };
    // `names`: the database's tables as the server sent them; `shown`: the
    // same as text. `targets`: the open connections' names (copy only).
    DumpDlg(wxWindow* parent, Mode mode, const wxString& database, const DumpTableList& list,
            const std::vector<wxString>& shown, const wxString& onlyTable, const std::vector<wxString>& targets,
            int defaultTarget);

    // The choices as options (the database is the caller's to set); names
    // in UTF-8, as the dump's own session reads them.
    DumpOptions Options() const;
    wxString Path() const;
    int Target() const;
    wxString TargetDatabase() const;

private:
    void OnOk(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);

    Mode mode;
    const DumpTableList list;
    const std::vector<wxString> shown;
    wxCheckListBox* tables = nullptr;
    wxCheckBox* structure = nullptr;
    wxCheckBox* data = nullptr;
    wxCheckBox* views = nullptr;
    wxCheckBox* routines = nullptr;
    wxCheckBox* triggers = nullptr;
    wxCheckBox* events = nullptr;
    wxCheckBox* dropFirst = nullptr;
    wxCheckBox* lockTables = nullptr;
    wxSpinCtrl* rowsPerInsert = nullptr;
    wxSpinCtrl* kbPerInsert = nullptr;
    wxTextCtrl* path = nullptr;
    wxChoice* target = nullptr;
    wxTextCtrl* targetDatabase = nullptr;
};

// The note of the dialog on tables the snapshot does not cover; "" when every one is.
wxString SnapshotNote(const DumpTableList& list, const std::vector<wxString>& shown);
