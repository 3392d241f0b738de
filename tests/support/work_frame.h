#pragma once

// A stand-in for the main frame: the widgets that runs, the editor's run keys
// and the schema browser write to, laid out as the main frame has them (the
// database choice and tree on the left; editor pages, results and the query
// log on the right), with the editor notebook's page change wired the way the
// frame wires it.
#include <wx/frame.h>

#include "editor/run_request.h"
#include "editor/run_targets.h"

class Edit;
class ResultNotebook;
class wxAuiNotebookEvent;
class wxChoice;
class wxStatusBar;
class wxTreeCtrl;

class WorkFrame : public wxFrame, public RunTargets {
public:
    explicit WorkFrame(const wxString& title = "test", const wxSize& size = wxSize(1200, 760));

    EditNotebook* GetEditNotebook() override { return editNotebook; }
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
    void OnRunRequest(RunRequestEvent& event);
};
