#pragma once

// Simulated keys and clicks travel through the X server: wait for their effect
// instead of a fixed time, so a busy machine does not make the tests flaky.
#include <functional>

#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include "tests/support/screenshot.h"

// Presses a key (with modifiers such as wxMOD_CONTROL held); without a
// condition to wait for, gives it a fixed time.
inline void PressKey(int key, const std::function<bool()>& done = nullptr,
                     int modifiers = wxMOD_NONE)
{
    wxUIActionSimulator().Char(key, modifiers);
    if (done)
        WaitUntil(done);
    else
        RunPendingEvents(200);
}
