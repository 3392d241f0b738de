#include "tests/support/real_dialogs.h"

#include <csignal>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/timer.h>

extern char** environ;

namespace {

int allowedDepth = 0;
wxDialog* currentDialog = nullptr;

}  // namespace

RealDialogsAllowed::RealDialogsAllowed()
{
    ++allowedDepth;
}

RealDialogsAllowed::~RealDialogsAllowed()
{
    if (--allowedDepth == 0)
        currentDialog = nullptr;
}

bool RealDialogsAllowed::Active()
{
    return allowedDepth > 0;
}

wxDialog* RealDialogsAllowed::Current()
{
    return currentDialog;
}

void RealDialogsAllowed::SetCurrent(wxDialog* dialog)
{
    currentDialog = dialog;
}

class ChooserKeys::Watchdog : public wxTimer {
public:
    void Notify() override
    {
        wxDialog* dialog = RealDialogsAllowed::Current();
        if (dialog && dialog->IsModal()) {
            ADD_FAILURE() << "the file chooser was still open; the keys did not reach it";
            dialog->EndModal(wxID_CANCEL);
        }
    }
};

ChooserKeys::ChooserKeys(const std::string& title, const std::string& path, Field field, int limitMs)
{
    std::vector<std::string> args = {"xdotool", "search", "--sync", "--onlyvisible", "--name",
                                     "^" + title + "$", "windowfocus", "--sync", "%1",
                                     // Let the chooser settle its own focus first.
                                     "sleep", "0.5"};
    if (field == LocationField)
        args.insert(args.end(), {"key", "--clearmodifiers", "ctrl+l", "sleep", "0.3"});
    else
        args.insert(args.end(), {"key", "--clearmodifiers", "ctrl+a"});
    args.insert(args.end(), {"type", "--delay", "20", "--terminator", "END-OF-PATH", path,
                             "END-OF-PATH", "sleep", "0.3", "key", "Return"});
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) {
        pid = 0;
        ADD_FAILURE() << "cannot start xdotool";
    }
    watchdog = new Watchdog;
    watchdog->StartOnce(limitMs);
}

ChooserKeys::~ChooserKeys()
{
    Stop();
    delete watchdog;
}

void ChooserKeys::Stop()
{
    if (pid <= 0)
        return;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    pid = 0;
}
