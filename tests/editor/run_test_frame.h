/*
 * Builds and shows a window that stacks a database choice, an editor notebook, a result notebook
 * and a log above a status bar, and hands them out through the RunTargets getters. When the editor
 * notebook changes page, the event comes back to this frame, which passes the old and new page
 * index on to SwitchPageDatabases together with the choice and the status bar.
 */
#pragma once

// A stand-in for the main frame: the objects the run keys need, and the
// editor notebook's page-changed notification wired the way the frame wires it.
#include <wx/aui/auibook.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "editor/run_targets.h"
#include "results/result_notebook.h"

class RunTestFrame : public wxFrame, public RunTargets {
public:
    RunTestFrame() : wxFrame(nullptr, wxID_ANY, "editor test", wxPoint(0, 0), wxSize(900, 700))
    {
        dbChoice = new wxChoice(this, wxID_ANY);
        editNotebook = new EditNotebook(this, 8848, wxDefaultPosition, wxSize(-1, 300));
        resultNotebook = new ResultNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 200));
        queryLog = new Edit(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 120),
                            wxVSCROLL | wxSUNKEN_BORDER, false);
        statusBar = CreateStatusBar(5);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(dbChoice, 0, wxEXPAND);
        sizer->Add(editNotebook, 1, wxEXPAND);
        sizer->Add(resultNotebook, 1, wxEXPAND);
        sizer->Add(queryLog, 0, wxEXPAND);
        SetSizer(sizer);
        // Bound after the choice and the status bar exist, since the handler uses both. The id
        // keeps page changes of another notebook from reaching it.
        Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &RunTestFrame::OnEditorPageChanged, this,
             editNotebook->GetId());
        Show();
        Layout();
    }

    EditNotebook* GetEditNotebook() override { return editNotebook; }
    ResultNotebook* GetResultNotebook() override { return resultNotebook; }
    wxStatusBar* GetRunStatusBar() override { return statusBar; }
    wxChoice* GetDbChoice() override { return dbChoice; }
    Edit* GetQueryLog() override { return queryLog; }
    bool IsAutoCompOn() const override { return autoComp; }

    void OnEditorPageChanged(wxAuiNotebookEvent& event)
    {
        SwitchPageDatabases(event.GetOldSelection(), event.GetSelection(), editNotebook, dbChoice,
                            statusBar);
    }

    // Child windows of the frame, which wxWidgets destroys along with it: do not delete them.
    EditNotebook* editNotebook;
    ResultNotebook* resultNotebook;
    wxStatusBar* statusBar;
    wxChoice* dbChoice;
    Edit* queryLog;
    // Read again at each IsAutoCompOn call, so a test can switch it midway.
    bool autoComp = true;
};
