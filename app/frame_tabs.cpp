// The frame's query tabs: new, close, reopen, move between them, and the
// runs of tabs that share one session waiting their turn.
#include <wx/msgdlg.h>
#include <wx/treectrl.h>

#include "app/orrery_frame.h"
#include "app/tab_run_queue.h"
#include "db/connection.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_edits.h"
#include "results/result_notebook.h"
#include "results/run_stop.h"
#include "results/statement_runner.h"
#include "results/table_data_view.h"
#include "schema/schema_commands.h"
#include "schema/schema_tree.h"
#include "ui/transaction_end.h"
#include "ui/window_ids.h"

namespace {

// How long closing a tab waits at most for its stopped run to end.
constexpr int closeWaitMilliseconds = 5000;

}  // namespace

void Orrery::OnRunRequest(RunRequestEvent& event)
{
    auto* editor = dynamic_cast<Edit*>(event.GetEventObject());
    const int page = editNotebook->PageOfEditor(editor);
    Connection* connection = event.GetConnection();
    // The results go to the asking editor's tab, whichever tab is shown.
    ResultNotebook* results = editNotebook->ResultsOfEditor(editor);
    if (page >= 0 && connection && editNotebook->PageSharesSession(page)) {
        if (!runQueue) {
            runQueue = std::make_unique<TabRunQueue>(
                [this](TabRunQueue::Request& request) {
                    Connection* session = ConnectionWithId(request.session);
                    const int at = editNotebook->PageOfEditor(request.editor);
                    if (!session || at < 0)
                        return;
                    RunStatements(session, request.sql, editNotebook->PageResults(at), statusBar, dbChoice,
                                  queryLog, request.asText, KeepShownTabStatus(request.editor, std::move(request.onEnd)));
                },
                [this](Edit* editor) {
                    const int at = editNotebook->PageOfEditor(editor);
                    editNotebook->SetPageQueued(at, runQueue && runQueue->Waiting(editor));
                });
        }
        // Behind the session's run, or behind runs that already wait for it.
        if (connection->Busy() || runQueue->Waiting(connection->Id())) {
            results->AppendMessage("The run waits for the session this tab shares with the connection's other tabs.\n");
            runQueue->Push({connection->Id(), editor, event.GetSql(), event.AsText(), event.EndHandler()});
            event.SetStarted(true);
            return;
        }
        runQueue->NoteStarted(connection->Id(), editor);
    }
    event.SetStarted(RunStatements(connection, event.GetSql(), results, statusBar, dbChoice, queryLog,
                                   event.AsText(), KeepShownTabStatus(editor, event.EndHandler())));
}

RunEndHandler Orrery::KeepShownTabStatus(Edit* editor, RunEndHandler onEnd)
{
    // The run's end writes its own database, host and time into the status
    // bar and the database choice: when another tab is shown by then, that
    // tab's are written back.
    return [this, editor, onEnd = std::move(onEnd)](const RunOutcome& outcome) {
        if (onEnd)
            onEnd(outcome);
        if (editNotebook->CurrentEditor() == editor)
            return;
        SwitchPageDatabases(-2, editNotebook->GetSelection(), editNotebook, dbChoice, statusBar);
        ShowConnectionStatus(editNotebook->CurrentConnection(), statusBar);
    };
}

void Orrery::StopCurrentRun()
{
    Edit* editor = editNotebook->CurrentEditor();
    // A run that waits for a shared session is dropped.
    if (runQueue && runQueue->Waiting(editor)) {
        runQueue->Forget(editor);
        CurrentResults()->AppendMessage("The waiting run was dropped.\n");
        return;
    }
    Connection* connection = editNotebook->CurrentConnection();
    // With nothing of the tab's own in flight, a tree read of its connection
    // that waits on the server is what there is to stop.
    if (!connection || !connection->Busy()) {
        Connection* catalogue =
            editNotebook->CatalogueSession(editNotebook->ServerOfPage(editNotebook->GetSelection()));
        if (catalogue && catalogue->Busy())
            StopConnectionRun(catalogue, CurrentResults(), statusBar);
        return;
    }
    // A shared session's run started from another tab is that tab's to stop.
    if (runQueue && editNotebook->PageSharesSession(editNotebook->GetSelection()) &&
        runQueue->Running(connection->Id()) && runQueue->Running(connection->Id()) != editor)
        return;
    StopConnectionRun(connection, CurrentResults(), statusBar);
}

void Orrery::OnUpdateStop(wxUpdateUIEvent& event)
{
    Connection* connection = editNotebook ? editNotebook->CurrentConnection() : nullptr;
    Edit* editor = editNotebook ? editNotebook->CurrentEditor() : nullptr;
    bool mine = connection && connection->Busy();
    if (mine && runQueue && editNotebook->PageSharesSession(editNotebook->GetSelection()) &&
        runQueue->Running(connection->Id()))
        mine = runQueue->Running(connection->Id()) == editor;
    const Connection* catalogue =
        editNotebook ? editNotebook->CatalogueSession(editNotebook->ServerOfPage(editNotebook->GetSelection())) : nullptr;
    const bool treeRead = !(connection && connection->Busy()) && catalogue && catalogue->Busy();
    event.Enable(mine || treeRead || (runQueue && runQueue->Waiting(editor)));
}

void Orrery::NewQueryTab()
{
    const int current = editNotebook->GetSelection();
    if (current < 0) {
        wxMessageBox("No connection is open.", "Message", wxOK, nullptr);
        return;
    }
    const int page = editNotebook->AddQueryTab(current);
    if (page < 0)
        return;
    editNotebook->SetSelection(static_cast<size_t>(page));
    FocusCurrentEditor();
}

bool Orrery::CloseTab(int page)
{
    Edit* editor = editNotebook->PageEditor(page);
    if (!editor)
        return false;
    // A transaction open on the tab's own session ends with it: the user
    // says how first (the last tab's close asks as Close Connection does).
    Connection* own = editNotebook->PageSharesSession(page) ? nullptr : editNotebook->PageConnection(page);
    if (own && !own->Busy() && editNotebook->PagesOfServer(editNotebook->ServerOfPage(page)).size() > 1 &&
        !SettleTransactionFirst(own, "Close Tab", "closing it", statusBar, [this, editor] {
            const int again = editNotebook->PageOfEditor(editor);
            if (again >= 0)
                CloseTab(again);
        }))
        return false;
    if (!editor->FilePath().empty() && editor->Modified()) {
        const int answer = wxMessageBox("Text is not saved, save before closing?", "Close Tab",
                                        wxYES_NO | wxCANCEL | wxICON_QUESTION, nullptr);
        if (answer == wxCANCEL)
            return false;
        if (answer == wxYES) {
            editor->SaveFile();
            if (editor->Modified()) {
                wxMessageBox("Text could not be saved!", "Close abort", wxOK | wxICON_EXCLAMATION, nullptr);
                return false;
            }
        }
    }
    ResultNotebook* results = editNotebook->PageResults(page);
    if (results && (TableDataView::AnyPendingIn(results) || results->GetResultEdits()->AnyPending()) &&
        wxMessageBox("Changes on rows read in this tab have not been applied. Close it anyway?", "Close Tab",
                     wxYES_NO | wxICON_QUESTION, nullptr) != wxYES)
        return false;
    Connection* connection = editNotebook->PageConnection(page);
    const bool shared = editNotebook->PageSharesSession(page);
    const bool running = connection && connection->Busy() &&
                         (!shared || !runQueue || runQueue->Running(connection->Id()) == editor);
    if (running) {
        if (wxMessageBox("A statement is still running in this tab. Stop it and close the tab?", "Close Tab",
                         wxYES_NO | wxICON_QUESTION, nullptr) != wxYES)
            return false;
        StopConnectionRun(connection, results, statusBar);
        connection->WaitIdle(closeWaitMilliseconds);
    }
    if (runQueue)
        runQueue->Forget(editor);
    closedTabs.push_back({editNotebook->PageServerKey(page), editor->GetText()});

    const int server = editNotebook->ServerOfPage(page);
    if (editNotebook->PagesOfServer(server).size() > 1) {
        editNotebook->DeleteEditPage(page);
        FocusCurrentEditor();
        return true;
    }
    // The connection's last tab: closing it closes the connection, as the
    // tree's Close Connection does (with its questions).
    const wxTreeItemId node = ServerNodeAt(schemaTree, server);
    const std::size_t before = editNotebook->GetPageCount();
    if (node.IsOk())
        RunSchemaCommand(ID_SCHEMA_SERVER_CLOSE, editNotebook, node, schemaTree, statusBar, dbChoice, queryLog,
                         CurrentResults());
    else
        editNotebook->DeleteEditPage(page);
    if (editNotebook->GetPageCount() == before) {
        closedTabs.pop_back();
        return false;
    }
    FocusCurrentEditor();
    return true;
}

void Orrery::ReopenClosedTab()
{
    if (closedTabs.empty())
        return;
    const ClosedTab closed = closedTabs.back();
    // Its own connection when that is still open, else the current tab's.
    int model = -1;
    for (int page = 0; page < static_cast<int>(editNotebook->GetPageCount()) && model < 0; ++page)
        if (editNotebook->PageServerKey(page) == closed.serverKey)
            model = page;
    if (model < 0)
        model = editNotebook->GetSelection();
    if (model < 0) {
        wxMessageBox("No connection is open to reopen the tab on.", "Message", wxOK, nullptr);
        return;
    }
    closedTabs.pop_back();
    const int page = editNotebook->AddQueryTab(model, closed.text);
    if (page < 0)
        return;
    editNotebook->SetSelection(static_cast<size_t>(page));
    FocusCurrentEditor();
}

void Orrery::MoveToTab(int step)
{
    const int count = static_cast<int>(editNotebook->GetPageCount());
    if (count < 2)
        return;
    const int page = ((editNotebook->GetSelection() + step) % count + count) % count;
    editNotebook->SetSelection(static_cast<size_t>(page));
    FocusCurrentEditor();
}

void Orrery::OnTabCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_MENU_NEW_TAB:
        NewQueryTab();
        break;
    case ID_MENU_CLOSE_TAB:
        CloseTab(editNotebook->GetSelection());
        break;
    case ID_MENU_REOPEN_TAB:
        ReopenClosedTab();
        break;
    case ID_MENU_NEXT_TAB:
        MoveToTab(1);
        break;
    case ID_MENU_PREVIOUS_TAB:
        MoveToTab(-1);
        break;
    }
}
