/*
 * Keeps the event loop turning while a test waits. WaitUntil and SaveScreenshot both go through
 * RunPendingEvents, so handlers and paints run inside these calls.
 */
#include "tests/support/screenshot.h"

#include <cstdlib>

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

void RunPendingEvents(int milliseconds)
{
    wxStopWatch watch;
    do {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(5);
    } while (watch.Time() < milliseconds);
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds)
{
    wxStopWatch watch;
    while (!done()) {
        // The condition is tested before the clock, so one that already holds succeeds even with a
        // limit of 0.
        if (watch.Time() > milliseconds)
            return false;
        RunPendingEvents(10);
    }
    RunPendingEvents(10);
    return true;
}

void SaveScreenshot(const std::string& name)
{
    const char* dir = std::getenv("ORRERY_SCREENSHOT_DIR");
    if (!dir || !*dir)
        return;
    RunPendingEvents(300);
    const wxString command = wxString::Format("import -window root %s/%s.png", dir, name);
    wxExecute(command, wxEXEC_SYNC);
}
