#include "app/main_frame.h"

#include <wx/display.h>

#include "app/orrery_frame.h"
#include "app/window_ids.h"

wxFrame* CreateMainFrame(DbSession* dbSession)
{
    // The default frame style without wxCLIP_CHILDREN, plus wxMAXIMIZE.
    auto* frame = new Orrery(nullptr, dbSession, ID_MAIN_FRAME, ORRERY_TITLE, wxDefaultPosition,
                             wxSize(900, 600),
                             wxCAPTION | wxMAXIMIZE | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX |
                                 wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    // No wxFULLSCREEN_* bit: the frame keeps caption, menu bar, toolbar and
    // status bar while it covers the display.
    frame->ShowFullScreen(true, wxMAXIMIZE);
    // Without a window manager the toolkit emulates full screen itself and
    // leaves the frame shifted by the offset it was centred at, menu bar and
    // toolbar off the display; move it back to the display's corner.
    const wxRect display = wxDisplay(frame).GetGeometry();
    if (!frame->GetScreenRect().Contains(display))
        frame->Move(display.GetPosition());
    return frame;
}
