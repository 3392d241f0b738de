#include "app/end_on_signal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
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
std::function<void()> beforeEnd;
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
    if (beforeEnd) {
        const std::function<void()> hook = std::move(beforeEnd);
        beforeEnd = nullptr;
        hook();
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

// The signal's handler only writes a byte into this pipe (all it may do in
// the signal's context); the event loop watches the other end, so it wakes
// at once whatever it was waiting for, and the end starts there.
int wakeRead = -1;
// Read in the signal's context: lock-free, so safe there.
std::atomic<int> wakeWrite{-1};
wxEventLoopSource* wakeSource = nullptr;

void OnEndSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite.load(), &byte, 1);
    errno = saved;
}

class WakeHandler : public wxEventLoopSourceHandler {
public:
    void OnReadWaiting() override
    {
        char bytes[64];
        while (::read(wakeRead, bytes, sizeof bytes) > 0) {
        }
        EndNow();
        // The windows destroyed go at the next idle time: let it come.
        wxWakeUpIdle();
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}
};

WakeHandler* wakeHandler = nullptr;

void SetAction(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

const int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Where no pipe could be watched: the toolkit's own handling, which acts at
// the loop's next event.
void OnSignalThroughToolkit(int)
{
    EndNow();
}

bool WatchWakePipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    wakeRead = fds[0];
    wakeWrite = fds[1];
    wakeHandler = new WakeHandler;
    wakeSource = wxEventLoopBase::AddSourceForFD(wakeRead, wakeHandler, wxEVENT_SOURCE_INPUT);
    if (wakeSource)
        return true;
    delete wakeHandler;
    wakeHandler = nullptr;
    ::close(wakeRead);
    ::close(wakeWrite.exchange(-1));
    wakeRead = -1;
    return false;
}

}  // namespace

void EndOnSignals()
{
    if (modalDialogs)
        return;
    modalDialogs = new ModalDialogs;
    modalDialogs->Register();
    endTimer = new EndTimer;
    const bool watched = WatchWakePipe();
    for (int signal : endingSignals) {
        if (watched)
            SetAction(signal, OnEndSignal);
        else
            wxTheApp->SetSignalHandler(signal, OnSignalThroughToolkit);
    }
}

void FinishEndOnSignals()
{
    if (!modalDialogs)
        return;
    // The end is under way: a further signal must not cut it short.
    for (int signal : endingSignals)
        SetAction(signal, SIG_IGN);
    if (wakeSource) {
        delete wakeSource;
        wakeSource = nullptr;
        delete wakeHandler;
        wakeHandler = nullptr;
        ::close(wakeWrite.exchange(-1));
        ::close(wakeRead);
        wakeRead = -1;
    }
    delete endTimer;
    endTimer = nullptr;
    delete modalDialogs;
    modalDialogs = nullptr;
}

void SetBeforeSignalEnd(std::function<void()> hook)
{
    beforeEnd = std::move(hook);
}
