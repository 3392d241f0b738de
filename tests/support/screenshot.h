#pragma once

#include <functional>
#include <string>

// Saves a picture of the whole X display as <ORRERY_SCREENSHOT_DIR>/<name>.png
// after letting pending paints run. Does nothing when the variable is unset.
void SaveScreenshot(const std::string& name);

// Lets pending events and paints run for a bounded time.
void RunPendingEvents(int milliseconds = 100);

// Simulated keys and clicks travel through the X server: lets events run until
// done() holds or the time is up (generous, for a busy machine); true when it held.
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 10000);
