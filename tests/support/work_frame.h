#pragma once

// A stand-in for the main frame: the widgets that runs, the editor's run keys
// and the schema browser write to, laid out as the main frame has them (the
// database choice and tree on the left; editor pages, results and the query
// log on the right), with the editor notebook's page change wired the way the
// frame wires it.
#include <wx/frame.h>

#include "editor/run_targets.h"

class wxAuiNotebookEvent;
class wxTreeCtrl;

class WorkFrame : public wxFrame, public RunTargets {
public:
    explicit WorkFrame(const wxString& title = "test", const wxSize& size = wxSize(1200, 760));

    EditNotebook* GetEditNotebook() override { return editNotebook; }
    ResultNotebook* GetResultNotebook() override { return resultNotebook; }
    wxStatusBar* GetRunStatusBar() override { return statusBar; }
    wxChoice* GetDbChoice() override { return dbChoice; }
    Edit* GetQueryLog() override { return queryLog; }
    bool IsAutoCompOn() const override { return autoComp; }

    wxTreeCtrl* tree = nullptr;
    EditNotebook* editNotebook = nullptr;
    ResultNotebook* resultNotebook = nullptr;
    wxStatusBar* statusBar = nullptr;
    wxChoice* dbChoice = nullptr;
    Edit* queryLog = nullptr;
    bool autoComp = true;

private:
    void OnEditorPageChanged(wxAuiNotebookEvent& event);
};
