// The frame's event table and its menu, tool, choice and window handlers.
#include <memory>

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include "app/about_box.h"
#include "app/orrery_frame.h"
#include "app/task_bar_icon.h"
#include "connect/new_connection.h"
#include "designer/table_designer.h"
#include "db/active_conv.h"
#include "db/connection.h"
#include "db/sql_quote.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/query_export.h"
#include "results/result_edits.h"
#include "results/result_export.h"
#include "results/result_grid_pane.h"
#include "results/result_notebook.h"
#include "results/run_stop.h"
#include "results/statement_runner.h"
#include "results/table_data_view.h"
#include "ui/file_dialogs.h"
#include "ui/status_fields.h"
#include "ui/transaction_end.h"
#include "ui/window_ids.h"

// Order matters: the toolkit searches this table from the top, and a handler
// that skips lets the search go on. Exit (12000) therefore reaches
// OnExitCommand first and then the menu range, which only refreshes the layout.
wxBEGIN_EVENT_TABLE(Orrery, wxFrame)
    EVT_SIZE(Orrery::OnFrameSize)
    EVT_MENU(ID_MENU_EXIT, Orrery::OnExitCommand)
    EVT_TREE_ITEM_ACTIVATED(ID_SCHEMA_TREE, Orrery::OnTreeItemActivated)
    EVT_AUINOTEBOOK_ALLOW_DND(wxID_ANY, Orrery::OnNotebookAllowDnd)
    EVT_MENU_RANGE(ID_MENU_EXIT, ID_MENU_EXPORT, Orrery::OnMenuCommand)
    EVT_MENU(ID_MENU_RUN_STATEMENT, Orrery::OnMenuCommand)
    EVT_MENU(ID_MENU_EXPORT_QUERY, Orrery::OnMenuCommand)
    EVT_MENU_RANGE(ID_TOOL_FIRST, ID_TOOL_LAST, Orrery::OnToolCommand)
    EVT_TREE_BEGIN_DRAG(ID_SCHEMA_TREE, Orrery::OnTreeBeginDrag)
    EVT_TREE_END_DRAG(ID_SCHEMA_TREE, Orrery::OnTreeEndDrag)
    EVT_TREE_ITEM_MENU(ID_SCHEMA_TREE, Orrery::OnTreeItemMenu)
    EVT_CHOICE(ID_DB_CHOICE, Orrery::OnDatabaseChoice)
    EVT_CHOICE(ID_ENCODING_CHOICE, Orrery::OnEncodingChoice)
    EVT_CLOSE(Orrery::OnFrameClose)
    EVT_MENU_RANGE(ID_SCHEMA_FIRST, ID_SCHEMA_LAST, Orrery::OnSchemaCommand)
    EVT_MENU(ID_SCHEMA_TABLE_OPEN_DATA, Orrery::OnSchemaCommand)
    EVT_AUINOTEBOOK_PAGE_CHANGED(ID_EDIT_NOTEBOOK, Orrery::OnEditorPageChanged)
    EVT_MENU(ID_MENU_STOP, Orrery::OnStopCommand)
    EVT_MENU_RANGE(ID_MENU_NEW_TAB, ID_MENU_PREVIOUS_TAB, Orrery::OnTabCommand)
    EVT_MENU_RANGE(ID_MENU_DATA_FIRST, ID_MENU_DATA_LAST, Orrery::OnDataCommand)
    EVT_UPDATE_UI(ID_MENU_STOP, Orrery::OnUpdateStop)
    EVT_UPDATE_UI(ID_TOOL_STOP, Orrery::OnUpdateStop)
    EVT_MENU(ID_TOOL_APPLY_DATA, Orrery::OnDataCommand)
    EVT_UPDATE_UI(ID_TOOL_APPLY_DATA, Orrery::OnUpdateApplyData)
    EVT_MENU_RANGE(ID_MENU_APPEARANCE_SYSTEM, ID_MENU_APPEARANCE_DARK, Orrery::OnAppearanceCommand)
    EVT_MENU_RANGE(ID_MENU_EXPLAIN, ID_MENU_EXPLAIN_ANALYZE, Orrery::OnExplainCommand)
    EVT_SYS_COLOUR_CHANGED(Orrery::OnSysColourChanged)
    EVT_ACTIVATE(Orrery::OnFrameActivate)
wxEND_EVENT_TABLE()

namespace {

// How long a command that must wait for a stopped run waits at most.
constexpr int stopWaitMilliseconds = 5000;

}  // namespace

bool Orrery::ConfirmExit()
{
    // An open transaction is settled first (Commit, Roll back or Cancel);
    // once its statement has succeeded, Exit is asked for again.
    for (size_t page = 0; page < editNotebook->GetPageCount(); ++page)
        if (!SettleTransactionFirst(editNotebook->PageConnection(static_cast<int>(page)), "Exit", "exiting", statusBar,
                                    [this] {
                                        if (!IsBeingDeleted() && ConfirmExit())
                                            Destroy();
                                    }))
            return false;
    for (Edit* editor : editNotebook->GetPageEditors()) {
        if (editor->Modified()) {
            if (wxMessageBox("Some editor pages have unsaved text. Exit anyway?", "Exit",
                             wxYES_NO | wxICON_QUESTION, nullptr) != wxYES)
                return false;
            break;
        }
    }
    std::vector<ResultNotebook*> results{CurrentResults()};
    for (int page = 0; page < static_cast<int>(editNotebook->GetPageCount()); ++page)
        if (editNotebook->PageResults(page) != results.front())
            results.push_back(editNotebook->PageResults(page));
    for (ResultNotebook* book : results) {
        if (book && TableDataView::AnyPendingIn(book)) {
            if (wxMessageBox("Some data pages have changes that were not applied. Exit anyway?", "Exit",
                             wxYES_NO | wxICON_QUESTION, nullptr) != wxYES)
                return false;
            break;
        }
    }
    for (ResultNotebook* book : results) {
        if (book && TableDesigner::AnyUnappliedIn(book)) {
            if (wxMessageBox("Some table designs have changes that were not applied. Exit anyway?", "Exit",
                             wxYES_NO | wxICON_QUESTION, nullptr) != wxYES)
                return false;
            break;
        }
    }
    for (ResultNotebook* book : results) {
        if (book && book->GetResultEdits()->AnyPending()) {
            if (wxMessageBox("The Result page has changes that were not applied. Exit anyway?", "Exit",
                             wxYES_NO | wxICON_QUESTION, nullptr) != wxYES)
                return false;
            break;
        }
    }
    // The connections stop their runs and close when the pages go; the
    // program's own reads are stopped without a word.
    if (editNotebook->AnyUserRunInFlight())
        return wxMessageBox("A statement is still running. Stop it and exit?", "Exit",
                            wxYES_NO | wxICON_QUESTION, nullptr) == wxYES;
    return true;
}

void Orrery::RunOnCurrentPage(const wxString& sql, bool asText)
{
    Connection* connection = editNotebook->CurrentConnection();
    if (!connection) {
        wxMessageBox("No connection is open.", "Message", wxOK, nullptr);
        return;
    }
    RunStatements(connection, sql, CurrentResults(), statusBar, dbChoice, queryLog, asText);
}

// The selection goes before the statement at the caret. With no editor, or no valid statement
// there, the result is empty.
wxString Orrery::QueryToExport()
{
    Edit* editor = editNotebook->CurrentEditor();
    if (!editor)
        return wxString();
    const wxString selected = editor->GetSelectedText();
    if (!selected.empty())
        return selected;
    const StatementSpan span = editor->StatementAtCaret();
    return span.IsValid() ? editor->GetTextRange(span.start, span.end) : wxString();
}

// Guards commands that replace the editor's text. True means the caller may go on, because nothing
// was running or the user agreed to stop it; false means the command must be dropped.
bool Orrery::StopRunBefore(const wxString& caption)
{
    Connection* connection = editNotebook->CurrentConnection();
    if (!connection || !connection->Busy())
        return true;
    if (wxMessageBox("A statement is still running on this connection. Stop it?", caption,
                     wxYES_NO | wxICON_QUESTION, nullptr) != wxYES)
        return false;
    StopCurrentRun();
    // The wait lasts at most 5000 ms, so the window is not held up without end. True afterwards
    // means that the user agreed, not that the run is over.
    connection->WaitIdle(stopWaitMilliseconds);
    return true;
}

void Orrery::OnStopCommand(wxCommandEvent&)
{
    StopCurrentRun();
}

void Orrery::OnDataCommand(wxCommandEvent& event)
{
    ResultNotebook* resultNotebook = CurrentResults();
    auto* view = dynamic_cast<TableDataView*>(resultNotebook->GetCurrentPage());
    // Not on a data page: the rows of the Result page that can be edited.
    ResultGridPane* pane = view ? nullptr : resultNotebook->GetResultEdits()->PaneForCommand();
    if (!view && pane) {
        switch (event.GetId()) {
        case ID_MENU_DATA_APPLY: pane->ApplyEdits(); break;
        case ID_MENU_DATA_DISCARD: pane->DiscardEdits(); break;
        case ID_MENU_DATA_SET_NULL: pane->SetNullInSelection(); break;
        }
        return;
    }
    if (!view) {
        wxMessageBox("No data page is shown: open one with \"Open Data\" on a table.", "Message",
                     wxOK | wxCENTRE);
        return;
    }
    switch (event.GetId()) {
    case ID_MENU_DATA_APPLY:
    case ID_TOOL_APPLY_DATA:
        view->Apply();
        break;
    case ID_MENU_DATA_DISCARD:
        view->Discard();
        break;
    case ID_MENU_DATA_SET_NULL:
        view->SetNullInSelection();
        break;
    }
}

void Orrery::OnUpdateApplyData(wxUpdateUIEvent& event)
{
    ResultNotebook* resultNotebook = CurrentResults();
    auto* view = resultNotebook ? dynamic_cast<TableDataView*>(resultNotebook->GetCurrentPage()) : nullptr;
    event.Enable(view && view->HasPendingEdits() && !view->Applying() && !view->Loading());
}


void Orrery::FocusCurrentEditor()
{
    if (Edit* editor = editNotebook->CurrentEditor())
        editor->SetFocus();
}

// Runs the part of the current editor's text that the command names. RunText gets the text,
// whether the result is wanted as text, and the position in the editor where the text begins: 0
// for the whole text, otherwise the start of the selection or of the line. A new case must pass
// the position that matches its text.
void Orrery::RunCommand(int id)
{
    Edit* editor = editNotebook->CurrentEditor();
    if (!editor) {
        RunOnCurrentPage(wxString(), false);
        return;
    }
    if (!editNotebook->CurrentConnection()) {
        RunOnCurrentPage(wxString(), false);
        return;
    }
    // A Scintilla position counts bytes from the start of the document, so it must come from the
    // control and not from adding up the lengths of strings.
    const int lineStart = editor->PositionFromLine(editor->GetCurrentLine());
    switch (id) {
    case ID_MENU_RUN_ALL:
        editor->RunText(editor->GetText(), false, 0);
        break;
    case ID_MENU_RUN_SELECTED:
        editor->RunText(editor->GetSelectedText(), false, editor->GetSelectionStart());
        break;
    case ID_MENU_RUN_LINE:
    case ID_TOOL_RUN_LINE:
        editor->RunText(editor->GetCurLine(), false, lineStart);
        break;
    case ID_MENU_RUN_LINE_IN_TEXT:
    case ID_TOOL_RUN_IN_TEXT:
        editor->RunText(editor->GetCurLine(), true, lineStart);
        break;
    case ID_MENU_RUN_STATEMENT:
        editor->RunStatementAtCaret();
        break;
    case ID_TOOL_RUN: {
        // The tool takes the selection when there is one and the whole text otherwise, while the
        // menu has a separate command for each.
        const wxString selected = editor->GetSelectedText();
        if (selected.empty())
            editor->RunText(editor->GetText(), false, 0);
        else
            editor->RunText(selected, false, editor->GetSelectionStart());
        break;
    }
    }
    FocusCurrentEditor();
}

void Orrery::NewText()
{
    Edit* editor = editNotebook->CurrentEditor();
    if (!editor || !StopRunBefore("New"))
        return;
    if (editor->Modified()) {
        const int answer = wxMessageBox("Text is not saved, save before closing?", "Close",
                                        wxYES_NO | wxICON_QUESTION, nullptr);
        if (answer == wxYES) {
            editor->SaveFile();
            if (editor->Modified()) {
                wxMessageBox("Text could not be saved!", "Close abort", wxOK | wxICON_EXCLAMATION,
                             nullptr);
                return;
            }
        }
    }
    editor->ForgetFile();
    editor->ClearAll();
    editor->SetSavePoint();
    SetTitle(ORRERY_TITLE);
}

void Orrery::OpenText()
{
    Edit* editor = editNotebook->CurrentEditor();
    if (!editor || !StopRunBefore("Open"))
        return;
    if (editor->Modified() &&
        wxMessageBox("Text is not saved, replace it with another file?", "Open",
                     wxYES_NO | wxICON_QUESTION, nullptr) != wxYES)
        return;
    // The opened file's folder becomes the working folder.
    const FileChoice choice = AskFileToOpen(this, "Open file", "Any file (*)|*", wxString(), wxString(), true);
    if (!choice.Chosen())
        return;
    const wxString path = choice.path;
    wxString whyNot;
    if (!editor->LoadFile(path, &whyNot)) {
        wxMessageBox(wxString::Format("\"%s\" could not be opened: %s.", path, whyNot), "Open",
                     wxOK | wxICON_EXCLAMATION, nullptr);
        return;
    }
    // The dialog moves the working folder only when it was really shown, and
    // then to its current folder, which a typed path may leave elsewhere.
    wxSetWorkingDirectory(wxFileName(path).GetPath());
    SetTitle(ORRERY_TITLE + path);
}

void Orrery::SaveText()
{
    Edit* editor = editNotebook->CurrentEditor();
    if (!editor)
        return;
    // Only the modified flag counts, so an unchanged page gets the message even if it has never
    // been saved.
    if (editor->Modified())
        editor->SaveFile();
    else
        wxMessageBox("There is nothing to save!", "Save file", wxOK | wxICON_EXCLAMATION, nullptr);
}

void Orrery::OnEditorEscape(wxKeyEvent& event)
{
    // Some controls take Escape for themselves before the menu's Escape
    // accelerator can see it (the styled text controls, the result grids), so
    // Exit is run from here for every part of the frame. Left to the control:
    // keys meant for an open menu, and Escape closing an open keyword list.
    // Ctrl+Tab is the toolkit's focus key in a notebook: taken here first.
    if (event.GetKeyCode() == WXK_TAB && openMenus == 0 &&
        (event.GetModifiers() == wxMOD_CONTROL || event.GetModifiers() == (wxMOD_CONTROL | wxMOD_SHIFT))) {
        MoveToTab(event.ShiftDown() ? -1 : 1);
        return;
    }
    // The other tab keys too: the editors would take Ctrl+T (transpose) and
    // Ctrl+Shift+T (copy a line) before the menu's accelerators see them.
    if (openMenus == 0) {
        const int modifiers = event.GetModifiers();
        const int key = event.GetKeyCode();
        int command = 0;
        if (modifiers == wxMOD_CONTROL && key == 'T')
            command = ID_MENU_NEW_TAB;
        else if (modifiers == (wxMOD_CONTROL | wxMOD_SHIFT) && key == 'T')
            command = ID_MENU_REOPEN_TAB;
        else if (modifiers == wxMOD_CONTROL && key == 'W')
            command = ID_MENU_CLOSE_TAB;
        else if (modifiers == wxMOD_CONTROL && (key == WXK_PAGEDOWN || key == WXK_NUMPAD_PAGEDOWN))
            command = ID_MENU_NEXT_TAB;
        else if (modifiers == wxMOD_CONTROL && (key == WXK_PAGEUP || key == WXK_NUMPAD_PAGEUP))
            command = ID_MENU_PREVIOUS_TAB;
        if (command) {
            ProcessCommand(command);
            return;
        }
    }
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE && openMenus == 0) {
        auto* text = dynamic_cast<wxStyledTextCtrl*>(event.GetEventObject());
        if (!text || !text->AutoCompActive()) {
            ProcessCommand(ID_MENU_EXIT);
            return;
        }
    }
    event.Skip();
}

// Counts the menus open now, for OnEditorEscape. Any event type other than wxEVT_MENU_OPEN counts
// as a close, so only open and close events may be bound to it. A close without a matching open
// leaves the count at 0.
void Orrery::OnMenuShown(wxMenuEvent& event)
{
    if (event.GetEventType() == wxEVT_MENU_OPEN)
        ++openMenus;
    else if (openMenus > 0)
        --openMenus;
    event.Skip();
}

void Orrery::OnFrameSize(wxSizeEvent&)
{
    DoLayout();
}

// Destroy on a frame only marks it for deletion once the event loop is idle, so the members are
// still there when Skip sends the event on to OnMenuCommand, which updates the docking manager. A
// direct delete here would break that.
void Orrery::OnExitCommand(wxCommandEvent& event)
{
    if (ConfirmExit())
        Destroy();
    event.Skip();
}

// A notebook refuses a tab dragged in from another notebook unless this event is allowed.
void Orrery::OnNotebookAllowDnd(wxAuiNotebookEvent& event)
{
    event.Allow();
}

void Orrery::OnMenuCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_MENU_NEW:
        NewText();
        break;
    case ID_MENU_OPEN:
        OpenText();
        break;
    case ID_MENU_SAVE:
        SaveText();
        break;
    case ID_MENU_QUERY_LOG:
        auiManager.GetPane("Log").Show(event.IsChecked());
        break;
    case ID_MENU_DATABASE_INFO:
        auiManager.GetPane("treeview").Show(event.IsChecked());
        break;
    case ID_MENU_AUTOCOMP:
        autoComp = !autoComp;
        break;
    case ID_MENU_ABOUT:
        ShowAboutBox();
        break;
    case ID_MENU_RUN_ALL:
    case ID_MENU_RUN_SELECTED:
    case ID_MENU_RUN_LINE:
    case ID_MENU_RUN_LINE_IN_TEXT:
    case ID_MENU_RUN_STATEMENT:
        RunCommand(event.GetId());
        break;
    case ID_MENU_NEW_CONNECTION:
        OpenNewConnection(schemaTree, editNotebook, dbChoice, statusBar, queryLog);
        break;
    case ID_MENU_EXPORT:
        ExportResultWithDialog(this, CurrentResults());
        break;
    case ID_MENU_EXPORT_QUERY:
        ExportQueryWithDialog(this, editNotebook->CurrentConnection(), QueryToExport(), CurrentResults(),
                              statusBar);
        break;
    }
    auiManager.Update();
    event.Skip();
}

void Orrery::OnToolCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_TOOL_NEW:
        NewText();
        break;
    case ID_TOOL_OPEN:
        OpenText();
        break;
    case ID_TOOL_SAVE:
        SaveText();
        break;
    case ID_TOOL_NEW_CONNECTION:
        OpenNewConnection(schemaTree, editNotebook, dbChoice, statusBar, queryLog);
        break;
    case ID_TOOL_RUN:
    case ID_TOOL_RUN_IN_TEXT:
    case ID_TOOL_RUN_LINE:
        RunCommand(event.GetId());
        break;
    case ID_TOOL_STOP:
        StopCurrentRun();
        break;
    }
    // A click on the toolbar should not end typing. The editor is looked up again here, since
    // opening a connection may have changed the current page.
    FocusCurrentEditor();
    event.Skip();
}

void Orrery::OnDatabaseChoice(wxCommandEvent& event)
{
    // The name is quoted because a database name may hold blanks or be a reserved word. The
    // statement goes the same way as any other, so a missing connection is reported there.
    RunOnCurrentPage("USE " + QuoteIdentifier(event.GetString()), false);
    event.Skip();
}

void Orrery::OnEncodingChoice(wxCommandEvent& event)
{
    // The converter is the whole program's: a run or a tree job on any page's
    // connection may be converting text with it, not only the current page's.
    if (editNotebook->AnyRunInFlight()) {
        wxMessageBox("A statement is still running on this connection.", "Message", wxOK | wxCENTRE);
        // Puts back the last accepted entry, as the control already shows the refused one.
        // SetSelection sends no choice event, so this handler is not entered again.
        encodingChoice->SetSelection(encodingSelection);
        return;
    }
    encodingSelection = event.GetInt();
    // The numbers are positions in the choice's list, so its entries must keep this order: system
    // default, GBK, UTF-8. Any other position leaves the converter as it is.
    switch (event.GetInt()) {
    case 0:
        SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_SYSTEM), "System Default");
        break;
    case 1:
        SetActiveConv(std::make_unique<wxCSConv>("GBK"), "GBK");
        break;
    case 2:
        SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_UTF8), "UTF-8");
        break;
    }
    event.Skip();
}

void Orrery::OnFrameClose(wxCloseEvent& event)
{
    // Hidden without a tray icon to bring it back, the window would be lost
    // while the program runs on; there the close box ends the program instead.
    if (trayIcon && trayIcon->IsIconInstalled() && wxTaskBarIcon::IsAvailable()) {
        // Hiding keeps the pages and their connections, so nothing has to be asked here.
        Show(false);
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // ConfirmExit is asked only when the close can still be refused; a forced close goes straight
    // to Destroy, as a No could not be honoured.
    if (event.CanVeto() && !ConfirmExit()) {
        event.Veto();
        return;
    }
    Destroy();
}

void Orrery::OnFrameActivate(wxActivateEvent& event)
{
    // Back in the window: the page shown may have a file another program
    // changed meanwhile.
    if (event.GetActive() && editNotebook)
        editNotebook->CheckShownFileSoon();
    event.Skip();
}

void Orrery::OnEditorPageChanged(wxAuiNotebookEvent& event)
{
    SwitchPageDatabases(event.GetOldSelection(), event.GetSelection(), editNotebook, dbChoice,
                        statusBar);
    // Host and user belong to the page shown now.
    if (Connection* connection = editNotebook->PageConnection(event.GetSelection())) {
        const ConnectParams params = connection->Params();
        ShowHostStatus(connection, statusBar, ActiveConv());
        ShowStatusUser(statusBar, FromServerBytes(params.user.c_str()));
    }
}
