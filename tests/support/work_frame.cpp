#include "tests/support/work_frame.h"

#include <wx/aui/auibook.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"
#include "results/statement_runner.h"
#include "tests/support/screenshot.h"
#include "ui/window_ids.h"

WorkFrame::WorkFrame(const wxString& title, const wxSize& size)
    : wxFrame(nullptr, ID_MAIN_FRAME, title, wxPoint(0, 0), size)
{
    statusBar = CreateStatusBar(5, wxST_SIZEGRIP, ID_STATUS_BAR);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    dbChoice = new wxChoice(this, ID_DB_CHOICE, wxDefaultPosition, wxSize(220, -1));
    tree = new wxTreeCtrl(this, ID_SCHEMA_TREE, wxDefaultPosition, wxSize(260, -1),
                          wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
    left->Add(dbChoice, 0, wxEXPAND);
    left->Add(tree, 1, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    editNotebook = new EditNotebook(this, ID_EDIT_NOTEBOOK, wxDefaultPosition, wxSize(-1, 260));
    resultNotebook = new ResultNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 260));
    queryLog = new Edit(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 120),
                        wxSUNKEN_BORDER | wxVSCROLL, false);
    right->Add(editNotebook, 2, wxEXPAND);
    right->Add(resultNotebook, 3, wxEXPAND);
    right->Add(queryLog, 0, wxEXPAND);
    columns->Add(left, 0, wxEXPAND);
    columns->Add(right, 1, wxEXPAND);
    SetSizer(columns);
    Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &WorkFrame::OnEditorPageChanged, this, ID_EDIT_NOTEBOOK);
    Bind(EVT_RUN_REQUEST, &WorkFrame::OnRunRequest, this);
    Show();
    Layout();
    RunPendingEvents(50);
}

void WorkFrame::OnEditorPageChanged(wxAuiNotebookEvent& event)
{
    // The old selection is wxNOT_FOUND when no page was selected before.
    SwitchPageDatabases(event.GetOldSelection(), event.GetSelection(), editNotebook, dbChoice,
                        statusBar);
}

void WorkFrame::OnRunRequest(RunRequestEvent& event)
{
    event.SetStarted(RunStatements(event.GetConnection(), event.GetSql(), resultNotebook, statusBar, dbChoice,
                                   queryLog, event.AsText(), event.EndHandler()));
}
