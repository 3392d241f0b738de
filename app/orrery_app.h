/*
 * Declares the wxApp subclass that hooks start-up, exit and exceptions escaping from event
 * handlers or the main loop.
 */
#pragma once

#include <wx/app.h>

class OrreryApp : public wxApp {
public:
    OrreryApp();
    ~OrreryApp() override;

    bool OnInit() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;

private:
    wxDECLARE_CLASS(OrreryApp);
    wxDECLARE_EVENT_TABLE();
};
