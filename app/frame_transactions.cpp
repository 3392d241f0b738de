#include "app/frame_transactions.h"

#include <cstdio>

#include <wx/toolbar.h>

#include "app/end_on_signal.h"
#include "app/orrery_frame.h"
#include "db/connection.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"
#include "ui/transaction_end.h"
#include "ui/window_ids.h"

namespace {

void EndCurrentTransaction(Orrery* frame, bool commit)
{
    Connection* connection = frame->editNotebook->CurrentConnection();
    if (!connection || !connection->TransactionOpen())
        return;
    const wxString statement = commit ? "COMMIT" : "ROLLBACK";
    ResultNotebook* results = frame->CurrentResults();
    Edit* queryLog = frame->queryLog;
    EndTransaction(connection, commit, frame->statusBar, [results, queryLog, statement, commit](int, const wxString& error) {
        queryLog->AppendText(statement + "\n");
        if (error.empty()) {
            results->AppendMessage(commit ? "\nCommitted.\n" : "\nRolled back.\n");
        } else {
            results->AppendError("\n" + error + "\n");
            results->ShowPage(ResultPageName::Message);
        }
    });
}

bool CanEndTransaction(Orrery* frame)
{
    const Connection* connection = frame->editNotebook->CurrentConnection();
    return connection && connection->TransactionOpen() && !connection->Busy();
}

}  // namespace

void BindTransactionCommands(Orrery* frame)
{
    for (int id : {ID_MENU_COMMIT, ID_TOOL_COMMIT})
        frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { EndCurrentTransaction(frame, true); }, id);
    for (int id : {ID_MENU_ROLLBACK, ID_TOOL_ROLLBACK})
        frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { EndCurrentTransaction(frame, false); }, id);
    for (int id : {ID_MENU_COMMIT, ID_TOOL_COMMIT, ID_MENU_ROLLBACK, ID_TOOL_ROLLBACK})
        frame->Bind(wxEVT_UPDATE_UI, [frame](wxUpdateUIEvent& event) { event.Enable(CanEndTransaction(frame)); }, id);
    // Ended by a signal, nobody can be asked: open transactions are rolled
    // back, and the log says so.
    SetBeforeSignalEnd([frame] {
        for (size_t page = 0; page < frame->editNotebook->GetPageCount(); ++page) {
            const wxString said = RollBackForEnd(frame->editNotebook->PageConnection(static_cast<int>(page)));
            if (said.empty())
                continue;
            std::fprintf(stderr, "Orrery: %s\n", said.utf8_str().data());
            std::fflush(stderr);
            frame->queryLog->AppendText("-- " + said + "\n");
        }
    });
}
