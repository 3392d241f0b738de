#include "app/orrery_app.h"

#include <cstdlib>
#include <string>
#include <thread>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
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

// The connection dialog's first label is what its making waits for longest:
// reading the font configuration (some fifty files under /etc/fonts), then
// finding, opening and measuring the font. A second thread does both while
// the dialog's window is made: fontconfig sets itself up once, from whichever
// thread asks first, and the font's file, faces and measured glyphs are kept
// where every thread finds them. It measures in the toolkit's own default
// font; where the desktop names another, only the configuration is shared.
// (Started any earlier, it slows the toolkit's own start more than it saves.)
void MeasureDialogTexts()
{
    // A font map of the thread's own: the toolkit's belongs to the window's.
    PangoFontMap* fontMap = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(fontMap);
    PangoFontDescription* font = pango_font_description_from_string("Sans 10");
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout,
                          "  Connect to MySQL Server Instance  Saved: Host: Port: User: Pwd: DB: "
                          "Save As: TLS... Save & Connect Connect! 0123456789.",
                          -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(context);
    g_object_unref(fontMap);
}

class FontWarmUp {
public:
    FontWarmUp()
        : thread([] {
              FcInit();
              MeasureDialogTexts();
          })
    {
    }
    ~FontWarmUp() { Join(); }
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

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
    FontWarmUp fonts;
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
