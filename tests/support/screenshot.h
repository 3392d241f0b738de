#pragma once

#include <string>

// Saves a picture of the whole X display as <ORRERY_SCREENSHOT_DIR>/<name>.png
// after letting pending paints run. Does nothing when the variable is unset.
void SaveScreenshot(const std::string& name);

// Lets pending events and paints run for a bounded time.
void RunPendingEvents(int milliseconds = 100);
