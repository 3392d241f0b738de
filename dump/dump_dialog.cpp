#include "dump/dump_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/file_dialogs.h"
#include "ui/window_ids.h"

wxString SnapshotNote(const DumpTableList& list, const std::vector<wxString>& shown)
{
    wxString names;
    int count = 0;
    for (std::size_t i = 0; i < list.tables.size(); ++i) {
        if (list.tables[i].transactional)
            continue;
        if (count < 5)
            names += (count > 0 ? ", " : "") + shown[i] + " (" + wxString::FromUTF8(list.tables[i].engine) + ")";
        ++count;
    }
    if (count == 0)
        return wxString();
    if (count > 5)
        names += wxString::Format(" and %d more", count - 5);
    return wxString::Format("The consistent snapshot does not cover tables without transactions: %s. "
                            "Writes to them during the dump may show.",
                            names);
}

DumpDlg::DumpDlg(wxWindow* parent, Mode mode, const wxString& database, const DumpTableList& list,
                 const std::vector<wxString>& shown, const wxString& onlyTable,
                 const std::vector<wxString>& targets, int defaultTarget)
    : wxDialog(parent, wxID_ANY, mode == Mode::File ? "Dump to SQL File" : "Copy to Connection", wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      mode(mode), list(list), shown(shown)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Database: " + database), 0, wxALL, 10);

    wxArrayString names;
    for (std::size_t i = 0; i < list.tables.size(); ++i)
        names.Add(list.tables[i].view ? shown[i] + " (view)" : shown[i]);
    tables = new wxCheckListBox(this, ID_DUMP_TABLES, wxDefaultPosition, FromDIP(wxSize(360, 180)), names);
    for (unsigned i = 0; i < tables->GetCount(); ++i)
        tables->Check(i, onlyTable.empty() || shown[i] == onlyTable);
    sizer->Add(tables, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* what = new wxFlexGridSizer(3, 4, 12);
    structure = new wxCheckBox(this, wxID_ANY, "Structure");
    data = new wxCheckBox(this, wxID_ANY, "Data");
    views = new wxCheckBox(this, wxID_ANY, "Views");
    routines = new wxCheckBox(this, wxID_ANY, "Routines");
    triggers = new wxCheckBox(this, wxID_ANY, "Triggers");
    events = new wxCheckBox(this, wxID_ANY, "Events");
    for (wxCheckBox* box : {structure, data, views, routines, triggers, events}) {
        box->SetValue(true);
        what->Add(box);
    }
    // Routines and events belong to the database, not to a table.
    if (!onlyTable.empty()) {
        routines->SetValue(false);
        events->SetValue(false);
    }
    sizer->Add(what, 0, wxALL, 10);

    // A copy writes into a database that may hold objects of the same
    // names: they are replaced only when the user says so.
    dropFirst = new wxCheckBox(this, ID_DUMP_DROP,
                               mode == Mode::File ? "DROP ... IF EXISTS before each CREATE"
                                                  : "Replace the target's objects of the same names (DROP ... IF EXISTS)");
    dropFirst->SetValue(mode == Mode::File);
    sizer->Add(dropFirst, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    auto* sizes = new wxBoxSizer(wxHORIZONTAL);
    sizes->Add(new wxStaticText(this, wxID_ANY, "One INSERT per"), 0, wxALIGN_CENTER_VERTICAL);
    rowsPerInsert = new wxSpinCtrl(this, wxID_ANY, "1000", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                                   1000000, 1000);
    sizes->Add(rowsPerInsert, 0, wxLEFT | wxRIGHT, 6);
    sizes->Add(new wxStaticText(this, wxID_ANY, "rows or"), 0, wxALIGN_CENTER_VERTICAL);
    kbPerInsert =
        new wxSpinCtrl(this, wxID_ANY, "1024", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 65536, 1024);
    sizes->Add(kbPerInsert, 0, wxLEFT | wxRIGHT, 6);
    sizes->Add(new wxStaticText(this, wxID_ANY, "KB"), 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(sizes, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    const wxString note = SnapshotNote(list, shown);
    if (!note.empty()) {
        auto* text = new wxStaticText(this, wxID_ANY, note);
        text->Wrap(FromDIP(420));
        sizer->Add(text, 0, wxLEFT | wxRIGHT, 10);
        lockTables = new wxCheckBox(this, ID_DUMP_LOCK,
                                    "Lock the tables for the dump instead (LOCK TABLES ... READ: "
                                    "other sessions wait to write to them until it ends)");
        sizer->Add(lockTables, 0, wxALL, 10);
    }

    auto* where = new wxBoxSizer(wxHORIZONTAL);
    if (mode == Mode::File) {
        where->Add(new wxStaticText(this, wxID_ANY, "File:"), 0, wxALIGN_CENTER_VERTICAL);
        path = new wxTextCtrl(this, ID_DUMP_PATH, wxString(), wxDefaultPosition, FromDIP(wxSize(300, -1)));
        where->Add(path, 1, wxLEFT | wxRIGHT, 6);
        auto* browse = new wxButton(this, ID_DUMP_BROWSE, "Browse...");
        browse->Bind(wxEVT_BUTTON, &DumpDlg::OnBrowse, this);
        where->Add(browse);
    } else {
        where->Add(new wxStaticText(this, wxID_ANY, "To:"), 0, wxALIGN_CENTER_VERTICAL);
        wxArrayString choices;
        for (const wxString& name : targets)
            choices.Add(name);
        target = new wxChoice(this, ID_DUMP_TARGET, wxDefaultPosition, wxDefaultSize, choices);
        if (defaultTarget >= 0 && defaultTarget < static_cast<int>(choices.size()))
            target->SetSelection(defaultTarget);
        where->Add(target, 1, wxLEFT | wxRIGHT, 6);
        where->Add(new wxStaticText(this, wxID_ANY, "Database:"), 0, wxALIGN_CENTER_VERTICAL);
        targetDatabase = new wxTextCtrl(this, ID_DUMP_TARGET_DB, database);
        where->Add(targetDatabase, 1, wxLEFT, 6);
    }
    sizer->Add(where, 0, wxEXPAND | wxALL, 10);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, mode == Mode::File ? "Dump" : "Copy");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
    ok->Bind(wxEVT_BUTTON, &DumpDlg::OnOk, this);
    SetSizerAndFit(sizer);
    if (parent)
        CentreOnParent();
}

void DumpDlg::OnBrowse(wxCommandEvent&)
{
    const FileChoice choice = AskFileToSave(this, "Dump to SQL File", "SQL files (*.sql)|*.sql|Any file (*)|*",
                                            path->GetValue());
    if (choice.Chosen())
        path->SetValue(choice.path);
}

void DumpDlg::OnOk(wxCommandEvent& event)
{
    wxString problem;
    wxArrayInt checked;
    tables->GetCheckedItems(checked);
    if (checked.empty())
        problem = "Choose at least one table or view.";
    else if (!structure->GetValue() && !data->GetValue())
        problem = "Choose the structure, the data or both.";
    else if (mode == Mode::File && path->GetValue().Strip(wxString::both).empty())
        problem = "Choose the file to write.";
    else if (mode == Mode::Copy && target->GetSelection() == wxNOT_FOUND)
        problem = "Choose the connection to copy to.";
    else if (mode == Mode::Copy && targetDatabase->GetValue().empty())
        problem = "Name the database to copy into.";
    if (!problem.empty()) {
        wxMessageBox(problem, GetTitle(), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    event.Skip();
}

DumpOptions DumpDlg::Options() const
{
    DumpOptions options;
    wxArrayInt checked;
    tables->GetCheckedItems(checked);
    if (checked.size() != tables->GetCount())
        for (int i : checked)
            options.selection.tables.push_back(std::string(shown[static_cast<std::size_t>(i)].utf8_str()));
    options.structure = structure->GetValue();
    options.data = data->GetValue();
    options.selection.views = views->GetValue();
    options.selection.routines = routines->GetValue();
    options.selection.triggers = triggers->GetValue();
    options.selection.events = events->GetValue();
    options.dropFirst = dropFirst->GetValue();
    options.lockTables = lockTables && lockTables->GetValue();
    options.rowsPerInsert = static_cast<std::size_t>(rowsPerInsert->GetValue());
    options.bytesPerInsert = static_cast<std::size_t>(kbPerInsert->GetValue()) << 10;
    return options;
}

wxString DumpDlg::Path() const
{
    return path ? path->GetValue() : wxString();
}

int DumpDlg::Target() const
{
    return target ? target->GetSelection() : wxNOT_FOUND;
}

wxString DumpDlg::TargetDatabase() const
{
    return targetDatabase ? targetDatabase->GetValue() : wxString();
}
