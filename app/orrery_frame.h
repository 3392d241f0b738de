#pragma once

#include <memory>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/treectrl.h>

#include "editor/run_request.h"
#include "editor/run_targets.h"

struct DbSession;
class Edit;
class EditNotebook;
class FrameWorkspace;
class HistoryPane;
class HistoryRecorder;
class TabRunQueue;
class KeyNavigator;
class MyTaskBarIcon;
class ResultNotebook;
class wxChoice;
class wxMenu;
class wxSimplebook;
class wxStatusBar;

// The main window: schema tree, editor pages, result pages and query log in
// four dockable panes, with menus, toolbar, status bar and the tray icon.
class Orrery : public wxFrame, public RunTargets {
public:
    Orrery(wxWindow* parent, DbSession* dbSession, wxWindowID id, const wxString& title,
           const wxPoint& position, const wxSize& size, long style);
    ~Orrery() override;

    void BuildMenuBar();
    void BuildToolBar();

    // The palette in use (after a change of the setting or of the desktop's
    // appearance) for every window the program colours itself.
    void ApplyAppearance();
    // Explains the statement under the caret of the current editor page;
    // with analyze it runs it (asking first for anything but a SELECT).
    void ExplainCurrentStatement(bool analyze);

    // RunTargets, for the editor pages.
    EditNotebook* GetEditNotebook() override { return editNotebook; }
    bool IsAutoCompOn() const override { return autoComp; }

    // True when no editor page holds unsaved text, or the user agrees to lose it.
    bool ConfirmExit();
    // Runs one text on the current page's connection, or says that none is open.
    void RunOnCurrentPage(const wxString& sql, bool asText);
    void NewText();
    void OpenText();
    void SaveText();
    // What Export Query runs: the current page's selection, else the statement at its caret.
    wxString QueryToExport();
    // Stops the current page's run, if one is in flight.
    void StopCurrentRun();
    // False when the current page's run is in flight and the user would
    // rather keep it; otherwise stops it (waiting for its end) and returns true.
    bool StopRunBefore(const wxString& caption);

    // The current tab's result pages (blank ones while no tab is open).
    ResultNotebook* CurrentResults() const;
    // Makes a tab of the tree item's connection the current one, so that the
    // tree's commands show their results in it.
    void ShowTabOfTreeItem(wxTreeItemId item);

    // Query tabs: a new one on a session of its own for the current tab's
    // connection; closing one (asking what closing loses, and closing the
    // connection with its last tab); the last closed one back with its text;
    // moving to the next (step 1) or previous (-1) tab.
    void NewQueryTab();
    bool CloseTab(int page);
    void ReopenClosedTab();
    void MoveToTab(int step);

    // Holds one ResultNotebook per tab, the current tab's shown.
    wxSimplebook* resultBook = nullptr;
    Edit* queryLog = nullptr;
    wxAuiManager auiManager;
    bool autoComp = false;
    wxChoice* dbChoice = nullptr;
    wxChoice* encodingChoice = nullptr;
    wxTreeCtrl* schemaTree = nullptr;
    wxStatusBar* statusBar = nullptr;
    MyTaskBarIcon* trayIcon = nullptr;
    EditNotebook* editNotebook = nullptr;
    HistoryPane* historyPane = nullptr;
    // Joined when the frame goes (entries queued by then are written first).
    std::unique_ptr<HistoryRecorder> historyRecorder;
    // Following foreign keys from the grids' cells (AddNavigation).
    std::unique_ptr<KeyNavigator> keyNavigator;
    // The tabs kept for the next start; ended first when the frame goes,
    // while the pages are all there.
    std::unique_ptr<FrameWorkspace> workspace;

private:
    // An editor's request for a run (RunRequestEvent).
    void OnRunRequest(RunRequestEvent& event);

    int openMenus = 0;
    int encodingSelection = 0;
    // Closed tabs, the last closed at the back: their connection and text.
    struct ClosedTab {
        unsigned long serverKey = 0;
        wxString text;
    };
    std::vector<ClosedTab> closedTabs;
    // Runs of tabs that share a session, waiting for it.
    std::unique_ptr<TabRunQueue> runQueue;
    void OnTabCommand(wxCommandEvent& event);
    // onEnd, then the shown tab's database and host put back in the status
    // bar and the database choice when the run was another tab's.
    RunEndHandler KeepShownTabStatus(Edit* editor, RunEndHandler onEnd);

    void FocusCurrentEditor();
    void RunCommand(int id);

    void OnEditorEscape(wxKeyEvent& event);
    void OnMenuShown(wxMenuEvent& event);
    void OnFrameSize(wxSizeEvent& event);
    void OnExitCommand(wxCommandEvent& event);
    void OnNotebookAllowDnd(wxAuiNotebookEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnToolCommand(wxCommandEvent& event);
    void OnDatabaseChoice(wxCommandEvent& event);
    void OnEncodingChoice(wxCommandEvent& event);
    void OnFrameClose(wxCloseEvent& event);
    void OnFrameActivate(wxActivateEvent& event);
    void OnEditorPageChanged(wxAuiNotebookEvent& event);
    void OnStopCommand(wxCommandEvent& event);
    void OnDataCommand(wxCommandEvent& event);
    void OnUpdateStop(wxUpdateUIEvent& event);
    void OnUpdateApplyData(wxUpdateUIEvent& event);
    wxMenu* AppearanceMenu();
    void CheckAppearanceItem();
    void OnAppearanceCommand(wxCommandEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void OnExplainCommand(wxCommandEvent& event);

    void OnTreeItemActivated(wxTreeEvent& event);
    void OnTreeBeginDrag(wxTreeEvent& event);
    void OnTreeEndDrag(wxTreeEvent& event);
    void OnTreeItemMenu(wxTreeEvent& event);
    void OnSchemaCommand(wxCommandEvent& event);

    wxDECLARE_CLASS(Orrery);
    wxDECLARE_EVENT_TABLE();
};
