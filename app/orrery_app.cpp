#include "app/orrery_app.h"

#include <cstdlib>
#include <string>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "app/font_warm_up.h"
#include "app/frame_module.h"
#include "app/splitter_renderer.h"
#include "connect/conn_dlg.h"
#include "connect/credential_store.h"
#include "db/connect_attempt.h"
#include "db/db_session.h"
#include "db/ssh_tunnel.h"
#include "db/window_thread.h"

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
    FontWarmUp fonts;
    splitterRenderer = std::make_unique<SplitterRendererInstall>();
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);
    fonts.SetLookFromToolkit();

    // Lives for the whole process: the dialog makes and connects its handle,
    // the main frame takes the handle and name.
    auto* session = new DbSession;
    ConnDlg dialog(session, wxID_ANY, "Orrery", wxDefaultPosition, wxSize(400, 300),
                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    // The dialog has taken the font thread's work over; the thread has ended.
    fonts.Adopt();
    if (dialog.ShowModal() != wxID_OK || !session->handle)
        return OnExit() != 0;
    wxString why;
    if (!CreateMainFrameFromModule(session, &why)) {
        wxMessageBox(why, "Message", wxOK | wxICON_ERROR | wxCENTRE);
        return OnExit() != 0;
    }
    return true;
}

int OrreryApp::OnExit()
{
    FinishPasswordStores();
    FinishConnectAttempts();
    // No ssh outlives the program.
    EndAllSshTunnels();
    splitterRenderer.reset();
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
