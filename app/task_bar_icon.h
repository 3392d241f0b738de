#pragma once

#include <wx/menu.h>
#include <wx/taskbar.h>

class Orrery;

// The tray icon: a left click hides or shows the main frame, a right click
// opens TaskBarIconContextMenu.
class MyTaskBarIcon : public wxTaskBarIcon {
public:
    explicit MyTaskBarIcon(Orrery* frame);
    ~MyTaskBarIcon() override;

    void OnTrayLeftDown(wxTaskBarIconEvent& event);
    void OnTrayRightDown(wxTaskBarIconEvent& event);
    void OnTrayMenu(wxCommandEvent& event);

    Orrery* frame;

private:
    wxDECLARE_EVENT_TABLE();
};

// "&Hide" or "&Show" (by the frame's shown state now), "&About", "&Close".
class TaskBarIconContextMenu : public wxMenu {
public:
    explicit TaskBarIconContextMenu(MyTaskBarIcon* icon);
    ~TaskBarIconContextMenu() override;
};
