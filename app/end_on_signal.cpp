#include "app/end_on_signal.h"

#include <algorithm>
#include <csignal>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

namespace {

// How often the end looks again while a modal dialog is still open.
constexpr int recheckMilliseconds = 50;

// The modal dialogs shown now, innermost last.
class ModalDialogs : public wxModalDialogHook {
public:
    std::vector<wxDialog*> open;

protected:
    int Enter(wxDialog* dialog) override
    {
        open.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        const auto found = std::find(open.rbegin(), open.rend(), dialog);
        if (found != open.rend())
            open.erase(std::next(found).base());
    }
};

class EndTimer : public wxTimer {
public:
    void Notify() override;
};

ModalDialogs* modalDialogs = nullptr;
EndTimer* endTimer = nullptr;

// Closes the innermost modal dialog while there is one (the window whose
// handler showed it may not go before its ShowModal has returned); then
// destroys every top-level window, as Exit destroys the frame.
void EndNow()
{
    if (!modalDialogs || !endTimer)
        return;
    if (!modalDialogs->open.empty()) {
        wxDialog* innermost = modalDialogs->open.back();
        if (innermost->IsModal())
            innermost->Close(true);
        endTimer->StartOnce(recheckMilliseconds);
        return;
    }
    const wxWindowList windows = wxTopLevelWindows;
    for (wxWindow* window : windows)
        if (!window->IsBeingDeleted())
            window->Destroy();
}

void EndTimer::Notify()
{
    EndNow();
}

void OnEndSignal(int)
{
    EndNow();
}

}  // namespace

void EndOnSignals()
{
    if (modalDialogs)
        return;
    modalDialogs = new ModalDialogs;
    modalDialogs->Register();
    endTimer = new EndTimer;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        wxTheApp->SetSignalHandler(signal, OnEndSignal);
}

void FinishEndOnSignals()
{
    if (!modalDialogs)
        return;
    // The end is under way: a further signal must not cut it short.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        wxTheApp->SetSignalHandler(signal, SIG_IGN);
    delete endTimer;
    endTimer = nullptr;
    delete modalDialogs;
    modalDialogs = nullptr;
}
