#pragma once
// A real notification area on the test display: Debian's trayer, started and
// stopped by pid.
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include <wx/stopwatch.h>
#include <wx/taskbar.h>

#include "tests/support/screenshot.h"

extern char** environ;

class TrayProcess {
public:
    // Starts trayer and waits until the display has a tray; false when it did not come.
    bool Start()
    {
        char program[] = "trayer";
        char* argv[] = {program, nullptr};
        if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
            pid = 0;
            return false;
        }
        return WaitFor(true);
    }

    void Stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = 0;
        WaitFor(false);
    }

    ~TrayProcess() { Stop(); }

private:
    static bool WaitFor(bool available)
    {
        wxStopWatch watch;
        while (wxTaskBarIcon::IsAvailable() != available && watch.Time() < 5000)
            RunPendingEvents(20);
        return wxTaskBarIcon::IsAvailable() == available;
    }

    pid_t pid = 0;
};
