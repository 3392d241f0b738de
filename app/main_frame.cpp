// Placeholder main window until the real frame lands.
#include "app/main_frame.h"

#include <wx/frame.h>

#include "app/window_ids.h"
#include "db/db_session.h"

wxFrame* CreateMainFrame(DbSession*)
{
    auto* frame = new wxFrame(nullptr, ID_MAIN_FRAME, ORRERY_TITLE, wxDefaultPosition, wxSize(900, 600),
                              wxCAPTION | wxMAXIMIZE | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX |
                                  wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    frame->ShowFullScreen(true, wxMAXIMIZE);
    return frame;
}
