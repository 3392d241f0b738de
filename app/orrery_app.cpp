#include "app/orrery_app.h"

#include <cstdlib>
#include <string>
#include <thread>

#include <fontconfig/fontconfig.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "app/frame_module.h"
#include "connect/conn_dlg.h"
#include "connect/credential_store.h"
#include "db/connect_attempt.h"
#include "db/db_session.h"
#include "db/window_thread.h"

wxIMPLEMENT_CLASS(OrreryApp, wxApp);

namespace {

// Reading the font configuration (some fifty files under /etc/fonts) is what
// the connection dialog's first label waits for longest. Read on a second
// thread while the dialog's window is made, it is done when the label asks:
// fontconfig sets itself up once, from whichever thread asks first. (Started
// any earlier, it slows the toolkit's own start more than it saves.)
class FontConfigWarmUp {
public:
    FontConfigWarmUp() : thread([] { FcInit(); }) {}
    ~FontConfigWarmUp() { Join(); }
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    void Join()
    {
        if (thread.joinable())
            thread.join();
    }

private:
    std::thread thread;
};

}  // namespace

wxBEGIN_EVENT_TABLE(OrreryApp, wxApp)
wxEND_EVENT_TABLE()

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
    FontConfigWarmUp fonts;
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);

    // Lives for the whole process: the dialog makes and connects its handle,
    // the main frame takes the handle and name.
    auto* session = new DbSession;
    ConnDlg dialog(session, wxID_ANY, "Orrery", wxDefaultPosition, wxSize(400, 300),
                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    fonts.Join();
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
