#include "results/run_stop.h"

#include <memory>

#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "results/result_notebook.h"

namespace {

constexpr int messageField = 0;

void AppendMessage(ResultNotebook* resultNotebook, const wxString& text)
{
    if (!resultNotebook)
        return;
    resultNotebook->BeginErrorText();
    resultNotebook->GetMessageCtrl()->AppendText(text);
    // The Message page comes to the front unless a data page is being worked on.
    if (resultNotebook->GetSelection() >= 0 && resultNotebook->GetSelection() <= 2)
        resultNotebook->SetSelection(1);
}

void AskToEndSession(Connection* connection, ResultNotebook* resultNotebook, wxStatusBar* statusBar,
                     const std::string& why)
{
    const std::weak_ptr<int> alive = connection->Lifetime();
    const int answer = wxMessageBox(EndSessionQuestion(why), "Stop", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    // The page, and its connection, may have been closed while the question was up.
    if (answer != wxYES || alive.expired() || !connection->EndSession())
        return;
    AppendMessage(resultNotebook, "\nThe session was ended: its connection was closed, and the next run opens a "
                                  "new session. The server may still finish the statement on its own.\n");
    if (statusBar)
        statusBar->SetStatusText("The session was ended; the next run opens a new one", messageField);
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
        AskToEndSession(connection, resultNotebook, statusBar,
                        connection->StopRefusalReason().empty() ? std::string("the server refused it")
                                                                : connection->StopRefusalReason());
        return;
    }
    const std::weak_ptr<int> alive = connection->Lifetime();
    connection->Stop([connection, alive, resultNotebook, statusBar](const std::string& why) {
        AppendMessage(resultNotebook, StopRefusedLine(why));
        if (statusBar)
            statusBar->SetStatusText("Stop was refused by the server: see the Message page", messageField);
        if (!resultNotebook)
            return;
        // Asked after this delivery, so that the run's results go on arriving
        // while the question is up.
        resultNotebook->CallAfter([connection, alive, resultNotebook, statusBar, why] {
            if (!alive.expired() && connection->Busy() && connection->StopRefused() && !connection->SessionEnded())
                AskToEndSession(connection, resultNotebook, statusBar, why);
        });
    });
}
