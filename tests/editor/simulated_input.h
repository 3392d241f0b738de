#pragma once

// Simulated keys and clicks travel through the X server: wait for their effect
// instead of a fixed time, so a busy machine does not make the tests flaky.
#include <functional>

#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include "tests/support/screenshot.h"

// Presses a key; without a condition to wait for, gives it a fixed time.
inline void PressKey(int key, const std::function<bool()>& done = nullptr)
{
    wxUIActionSimulator().Char(key);
    if (done)
        WaitUntil(done);
    else
        RunPendingEvents(200);
}
