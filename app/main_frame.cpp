#include "app/main_frame.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/menu.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "app/appearance.h"
#include "app/orrery_frame.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "ui/window_ids.h"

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

// The Build items' texts after the tab ("Run All\t...F5") are no accelerators
// (the run keys belong to the editors), and GTK shows only accelerators. There
// the key is drawn as the item's accelerator label, without being bound.
void ShowBuildKeyHints(wxMenuBar* menuBar)
{
#ifdef __WXGTK__
    struct Hint {
        int id;
        guint key;
    };
    const Hint hints[] = {{ID_MENU_RUN_ALL, GDK_KEY_F5},
                          {ID_MENU_RUN_SELECTED, GDK_KEY_F5},
                          {ID_MENU_RUN_LINE, GDK_KEY_F6},
                          {ID_MENU_RUN_LINE_IN_TEXT, GDK_KEY_F7}};
    for (const Hint& hint : hints) {
        wxMenuItem* item = menuBar->FindItem(hint.id);
        GtkWidget* widget = item ? item->GetMenuItem() : nullptr;
        GtkWidget* label = widget && GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
        if (label && GTK_IS_ACCEL_LABEL(label))
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), hint.key, static_cast<GdkModifierType>(0));
    }
#else
    (void)menuBar;
#endif
}

}  // namespace

wxFrame* CreateMainFrame(DbSession* dbSession)
{
    // The windows take their colours when they are made.
    WatchDesktopAppearance();
    SetCurrentAppearance(LoadAppearance());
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
    ShowBuildKeyHints(frame->GetMenuBar());
    // Every editor takes the focus when it is made, the query log last; typing
    // and the run keys belong in the editor page.
    if (Edit* editor = frame->editNotebook->CurrentEditor())
        editor->SetFocus();
    return frame;
}
