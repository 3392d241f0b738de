#include "app/orrery_app.h"

#include <cstdlib>
#include <string>

#include <wx/image.h>
#include <wx/log.h>

#include "app/appearance.h"
#include "app/end_on_signal.h"
#include "app/frame_workspace.h"
#include "app/main_frame.h"
#include "app/orrery_frame.h"
#include "connect/conn_dlg.h"
#include "connect/credential_store.h"
#include "db/connect_attempt.h"
#include "db/db_session.h"
#include "db/ssh_tunnel.h"
#include "db/window_thread.h"
#include "workspace/workspace_folder.h"

wxIMPLEMENT_CLASS(OrreryApp, wxApp);

wxBEGIN_EVENT_TABLE(OrreryApp, wxApp)
wxEND_EVENT_TABLE()

OrreryApp::OrreryApp() = default;
OrreryApp::~OrreryApp() = default;

bool OrreryApp::OnInit()
{
    // The window's thread never calls the client library: the debug build
    // (or ORRERY_CHECK_WINDOW_THREAD=1) ends the program where it does.
#ifdef NDEBUG
    const char* check = std::getenv("ORRERY_CHECK_WINDOW_THREAD");
    if (check && std::string(check) == "1")
        MarkWindowThread();
#else
    MarkWindowThread();
#endif
    // A SIGTERM (at logout, from a service manager or kill) ends the program
    // as Exit does, so no tunnel's ssh outlives it.
    EndOnSignals();
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);

    // Lives for the whole process: the dialog makes and connects its handle,
    // the main frame takes the handle and name.
    auto* session = new DbSession;
    // The kept appearance holds from the first window on.
    WatchDesktopAppearance();
    SetCurrentAppearance(LoadAppearance());
    ConnDlg dialog(session, wxID_ANY, "Orrery", wxDefaultPosition, wxSize(400, 300),
                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    // The workspace of an earlier run is offered once the dialog shows, so
    // finding and reading it never delays the dialog.
    const std::string workspaceFolder = WorkspaceFolder();
    std::vector<TabState> reopened;
    std::vector<HeldWorkspace> retire;
    bool offered = false;
    dialog.Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown() || offered)
            return;
        offered = true;
        dialog.CallAfter([&] {
            reopened = OfferWorkspaces(&dialog, workspaceFolder, retire);
            if (!reopened.empty())
                dialog.EndModal(wxID_CANCEL);
        });
    });
    const int answer = dialog.ShowModal();
    if (reopened.empty() && (answer != wxID_OK || !session->handle))
        return OnExit() != 0;
    auto* frame = static_cast<Orrery*>(CreateMainFrame(session));
    StartFrameWorkspace(frame, workspaceFolder, std::move(retire));
    if (!reopened.empty())
        frame->workspace->Reopen(std::move(reopened));
    return true;
}

int OrreryApp::OnExit()
{
    FinishEndOnSignals();
    FinishPasswordStores();
    FinishConnectAttempts();
    // No ssh outlives the program.
    EndAllSshTunnels();
    return wxApp::OnExit();
}

bool OrreryApp::OnExceptionInMainLoop()
{
    try {
        throw;
    } catch (...) {
        wxLogWarning("Caught an exception.");
        throw;
    }
}

void OrreryApp::OnUnhandledException()
{
    throw;
}
