#include "app/task_bar_icon.h"

#include "app/about_box.h"
#include "app/orrery_frame.h"
#include "ui/window_ids.h"

// The range entry relies on the numeric order of the ids: ID_TRAY_HIDE must be the lowest and
// ID_TRAY_CLOSE the highest, with Show and About between them.
wxBEGIN_EVENT_TABLE(MyTaskBarIcon, wxTaskBarIcon)
    EVT_TASKBAR_LEFT_DOWN(MyTaskBarIcon::OnTrayLeftDown)
    EVT_TASKBAR_RIGHT_DOWN(MyTaskBarIcon::OnTrayRightDown)
    EVT_MENU_RANGE(ID_TRAY_HIDE, ID_TRAY_CLOSE, MyTaskBarIcon::OnTrayMenu)
wxEND_EVENT_TABLE()

MyTaskBarIcon::MyTaskBarIcon(Orrery* frame) : frame(frame) {}

MyTaskBarIcon::~MyTaskBarIcon() = default;

void MyTaskBarIcon::OnTrayLeftDown(wxTaskBarIconEvent& event)
{
    frame->Show(!frame->IsShown());
    event.Skip();
}

void MyTaskBarIcon::OnTrayRightDown(wxTaskBarIconEvent& event)
{
    // PopupMenu returns only when the menu has been dismissed, so a menu on the stack lives long
    // enough.
    TaskBarIconContextMenu menu(this);
    PopupMenu(&menu);
    event.Skip();
}

void MyTaskBarIcon::OnTrayMenu(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_TRAY_HIDE:
        frame->Show(false);
        break;
    case ID_TRAY_SHOW:
        frame->Show(true);
        break;
    case ID_TRAY_ABOUT:
        ShowAboutBox();
        break;
    case ID_TRAY_CLOSE:
        // Destroy sends no close event, so the close box's hiding never runs;
        // the frame's destructor deletes this icon at the next idle time.
        if (frame->ConfirmExit())
            frame->Destroy();
        break;
    }
    event.Skip();
}

TaskBarIconContextMenu::TaskBarIconContextMenu(MyTaskBarIcon* icon) : wxMenu(wxString(), 0)
{
    if (icon->frame->IsShown())
        Append(ID_TRAY_HIDE, "&Hide", wxString());
    else
        Append(ID_TRAY_SHOW, "&Show", wxString());
    Append(ID_TRAY_ABOUT, "&About", wxString());
    Append(ID_TRAY_CLOSE, "&Close", wxString());
}

TaskBarIconContextMenu::~TaskBarIconContextMenu() = default;
