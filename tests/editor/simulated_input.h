#pragma once

// Simulated keys and clicks travel through the X server: wait for their effect
// instead of a fixed time, so a busy machine does not make the tests flaky.
#include <functional>

#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include "tests/support/screenshot.h"

// Lets events run until done() holds or the time is up; true when it held.
inline bool WaitUntil(const std::function<bool()>& done, int milliseconds = 3000)
{
    wxStopWatch watch;
    while (!done()) {
        if (watch.Time() > milliseconds)
            return false;
        RunPendingEvents(10);
    }
    RunPendingEvents(10);
    return true;
}

// Presses a key; without a condition to wait for, gives it a fixed time.
inline void PressKey(int key, const std::function<bool()>& done = nullptr)
{
    wxUIActionSimulator().Char(key);
    if (done)
        WaitUntil(done);
    else
        RunPendingEvents(200);
}
