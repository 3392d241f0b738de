#pragma once

// Start-up to a mapped dialog, watched from outside the process: the time
// from starting a program to the X server mapping its first top-level window.

#include <memory>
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

// Watches $DISPLAY for a whole case. Its connection stays open from before
// the case's first program to after its last: an X server that loses its last
// client resets, which drops what the previous program left on the root
// window (GTK's cached list of GL visuals, so the next program loads the GL
// driver again) and refuses connections while it resets. A desktop's server
// never does that between two programs.
class StartupWatch {
public:
    StartupWatch();
    ~StartupWatch();
    StartupWatch(const StartupWatch&) = delete;
    StartupWatch& operator=(const StartupWatch&) = delete;

    bool Ok() const;

    // Starts args in folder cwd, waits for its first top-level window to be
    // mapped, reads its memory, and stops it by its pid.
    StartupRun Run(const std::vector<std::string>& args, const std::string& cwd);

private:
    class MapWatch;
    std::unique_ptr<MapWatch> watch;
};

}  // namespace bench
