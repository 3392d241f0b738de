#include "results/run_stop.h"

#include <wx/msgdlg.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "db/connection_id.h"
#include "results/result_notebook.h"
#include "ui/status_fields.h"

namespace {

void ShowMessagePage(ResultNotebook* resultNotebook)
{
    resultNotebook->ShowPage(ResultPageName::Message);
}

void AskToEndSession(ConnectionId id, ResultNotebook* resultNotebook, wxStatusBar* statusBar,
                     const std::string& why)
{
    const int answer = wxMessageBox(EndSessionQuestion(why), "Stop", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    // The page, and its connection, may have been closed while the question was up.
    Connection* connection = ConnectionWithId(id);
    if (answer != wxYES || !connection || !connection->EndSession())
        return;
    if (resultNotebook) {
        resultNotebook->AppendMessage("\nThe session was ended: its connection was closed, and the next run opens a "
                                  "new session. The server may still finish the statement on its own.\n");
        ShowMessagePage(resultNotebook);
    }
    ShowStatusNotice(statusBar, "The session was ended; the next run opens a new one");
}

}  // namespace

wxString StopRefusedLine(const std::string& why)
{
    return "\nThe statement could not be stopped: " + wxString::FromUTF8(why) +
           ". Stop is asked for again while it runs.\n";
}

wxString EndSessionQuestion(const std::string& why)
{
    return "The statement could not be stopped: " + wxString::FromUTF8(why) +
           ".\n\nEnd the session? Its connection is closed, so the wait ends now, and the next run opens a new "
           "session. The server may still finish the statement on its own; a transaction left open in the "
           "session is rolled back.";
}

void StopConnectionRun(Connection* connection, ResultNotebook* resultNotebook, wxStatusBar* statusBar)
{
    if (!connection || !connection->Busy())
        return;
    if (connection->StopRefused() && !connection->SessionEnded()) {
        AskToEndSession(connection->Id(), resultNotebook, statusBar,
                        connection->StopRefusalReason().empty() ? std::string("the server refused it")
                                                                : connection->StopRefusalReason());
        return;
    }
    const ConnectionId id = connection->Id();
    connection->Stop([id, resultNotebook, statusBar](const std::string& why) {
        ShowStatusNotice(statusBar, "Stop was refused by the server: see the Message page");
        if (!resultNotebook)
            return;
        resultNotebook->AppendError(StopRefusedLine(why));
        ShowMessagePage(resultNotebook);
        // Asked after this delivery, so that the run's results go on arriving
        // while the question is up.
        resultNotebook->CallAfter([id, resultNotebook, statusBar, why] {
            Connection* connection = ConnectionWithId(id);
            if (connection && connection->Busy() && connection->StopRefused() && !connection->SessionEnded())
                AskToEndSession(id, resultNotebook, statusBar, why);
        });
    });
}
