#include "tests/support/real_dialogs.h"

#include <algorithm>
#include <csignal>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/timer.h>

extern char** environ;

namespace {

int allowedDepth = 0;
// Dialogs shown, innermost last; a dialog may enter the hook twice (a file
// dialog and the dialog it is built on).
std::vector<wxDialog*> shownDialogs;

}  // namespace

RealDialogsAllowed::RealDialogsAllowed()
{
    ++allowedDepth;
}

RealDialogsAllowed::~RealDialogsAllowed()
{
    if (--allowedDepth == 0)
        shownDialogs.clear();
}

bool RealDialogsAllowed::Active()
{
    return allowedDepth > 0;
}

wxDialog* RealDialogsAllowed::Current()
{
    return shownDialogs.empty() ? nullptr : shownDialogs.back();
}

void RealDialogsAllowed::Shown(wxDialog* dialog)
{
    shownDialogs.push_back(dialog);
}

void RealDialogsAllowed::Closed(wxDialog* dialog)
{
    const auto last = std::find(shownDialogs.rbegin(), shownDialogs.rend(), dialog);
    if (last != shownDialogs.rend())
        shownDialogs.erase(std::next(last).base());
}

namespace {

// Runs xdotool with the arguments and waits for it.
void RunXdotool(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return;
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

class ChooserKeys::Watchdog : public wxTimer {
public:
    explicit Watchdog(const std::string& title) : title(title) {}

    void Notify() override
    {
        // The GTK chooser is shown by GTK itself: the toolkit's dialog does
        // not count itself as shown or modal.
        wxDialog* dialog = RealDialogsAllowed::Current();
        GtkWidget* widget = dialog ? dialog->GetHandle() : nullptr;
        if (!widget || !gtk_widget_get_visible(widget))
            return;
        if (!reported)
            ADD_FAILURE() << "the file chooser was still open; the keys did not reach it";
        reported = true;
        // Closed as a person would; the first Escape may only close the
        // location's completion.
        RunXdotool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$", "windowfocus",
                    "--sync", "%1", "key", "Escape", "sleep", "0.3", "key", "Escape"});
    }

private:
    std::string title;
    bool reported = false;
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
    watchdog = new Watchdog(title);
    // Looks again every limit while the chooser stays open.
    watchdog->Start(limitMs);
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
