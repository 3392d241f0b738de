#pragma once

#include <memory>

#include <wx/app.h>

class SplitterRendererInstall;

class OrreryApp : public wxApp {
public:
    OrreryApp();
    ~OrreryApp() override;

    bool OnInit() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;

private:
    // Installed for the program's life: its first splitter is the dialog's.
    std::unique_ptr<SplitterRendererInstall> splitterRenderer;

    wxDECLARE_CLASS(OrreryApp);
    wxDECLARE_EVENT_TABLE();
};
