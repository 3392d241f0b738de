#pragma once

// Start-up to a mapped dialog, watched from outside the process: the time
// from starting a program to the X server mapping its first top-level window.

#include <string>
#include <vector>

namespace bench {

struct StartupRun {
    bool ok = false;
    double seconds = 0;  // start of the process to the window mapped
    double peakMb = 0;   // the process's peak resident size when it was mapped
    int width = 0;       // the mapped window's size
    int height = 0;
};

// Starts args in folder cwd, waits for its first top-level window to be
// mapped on $DISPLAY, reads its memory, and stops it by its pid.
StartupRun RunUntilMapped(const std::vector<std::string>& args, const std::string& cwd);

}  // namespace bench
