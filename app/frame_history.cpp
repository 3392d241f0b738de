#include "app/frame_history.h"

#include <wx/menu.h>
#include <wx/srchctrl.h>

#include "app/orrery_frame.h"
#include "db/connection.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "history/history_connection.h"
#include "history/history_pane.h"
#include "history/history_recorder.h"
#include "history/history_store.h"
#include "ui/window_ids.h"

namespace {

bool PaneShown(Orrery* frame)
{
    return frame->auiManager.GetPane("History").IsShown();
}

}  // namespace

void AddHistoryPane(Orrery* frame)
{
    const std::string path = DefaultHistoryPath();
    auto* pane = new HistoryPane(frame, ID_HISTORY_PANE, path);
    // Set before the recorder is made, because both of the recorder's callbacks reach the pane
    // through this pointer.
    frame->historyPane = pane;
    pane->currentConnection = [frame] {
        const Connection* connection = frame->editNotebook->CurrentConnection();
        // With no connection open, the pane gets a default-made filter.
        return connection ? ConnectionFilter(*connection) : HistoryFilter();
    };
    pane->onOpen = [frame](const wxString& sql) {
        if (Edit* editor = frame->editNotebook->CurrentEditor()) {
            editor->ReplaceSelection(sql);
            editor->SetFocus();
        }
    };
    pane->onRun = [frame](const wxString& sql) { frame->RunOnCurrentPage(sql, false); };

    // The first callback reports why history is not kept, in the pane and also in the query log,
    // since the pane may be hidden.
    frame->historyRecorder = std::make_unique<HistoryRecorder>(
        path,
        [frame](const std::string& reason) {
            const wxString text = "The query history is not kept: " + wxString::FromUTF8(reason);
            frame->historyPane->ShowProblem(text);
            frame->queryLog->AppendText(text + "\n");
        },
        [frame] {
            if (PaneShown(frame))
                frame->historyPane->Reload();
        });

    // The name is the key that PaneShown and the menu handler look the pane up by, so all three
    // must agree.
    frame->auiManager.AddPane(pane, wxAuiPaneInfo()
                                        .Name("History")
                                        .Caption("History")
                                        .Bottom()
                                        .Layer(1)
                                        .Row(0)
                                        .Position(2)
                                        .CloseButton(false)
                                        .MaximizeButton(false)
                                        .Hide());

    frame->Bind(
        wxEVT_MENU,
        [frame](wxCommandEvent& event) {
            // Show only changes the pane's settings; the Update that follows lays the window out
            // again.
            frame->auiManager.GetPane("History").Show(event.IsChecked());
            frame->auiManager.Update();
            if (event.IsChecked()) {
                frame->historyPane->Reload();
                frame->historyPane->SearchBox()->SetFocus();
            }
        },
        ID_MENU_HISTORY);
    // The pane's "This connection" follows the editor page shown.
    frame->editNotebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, [frame](wxAuiNotebookEvent& event) {
        if (PaneShown(frame))
            frame->historyPane->Reload();
        // Lets other handlers of the page change run too; without it this one would end the
        // event's processing.
        event.Skip();
    });
}
