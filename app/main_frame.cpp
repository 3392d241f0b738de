#include "app/main_frame.h"

#include <algorithm>

#include <wx/display.h>

#include "app/orrery_frame.h"
#include "app/window_ids.h"
#include "editor/edit_notebook.h"

namespace {

// The docking manager caps a new dock at a third of the frame, and the frame
// had its 900 by 600 construction size then: the editor pages came out about
// 150 pixels high on any display. Once the frame covers the display, the editor
// pane gets its preferred 600 pixels, or 45% of the height on a small display.
// A minimum size held for one layout sets the dock's size; the dock keeps it
// (and the user's sash moves) after the minimum is dropped again.
void GiveEditorPaneItsHeight(Orrery* frame)
{
    wxAuiPaneInfo& pane = frame->auiManager.GetPane("editor");
    if (!pane.IsOk())
        return;
    const int height = std::min(600, frame->GetClientSize().y * 45 / 100);
    if (frame->editNotebook->GetSize().y >= height)
        return;
    pane.MinSize(wxSize(-1, height));
    frame->auiManager.Update();
    pane.MinSize(wxDefaultSize);
    frame->auiManager.Update();
}

}  // namespace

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
    GiveEditorPaneItsHeight(frame);
    return frame;
}
