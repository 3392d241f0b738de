/*
 * Starts a program on the X display and measures the time until its first window is mapped, with
 * its peak memory and the window's size. MapWatch holds one X connection that listens for map
 * events on the root window, and StartupWatch keeps it for its whole life. Run empties the event
 * queue, spawns the program, waits for a map event, reads the memory, then stops and reaps the
 * process. That order matters: an event left from an earlier program would be taken for the new
 * one's window.
 */
#include "bench/startup_case.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <X11/Xlib.h>

#include "bench/bench_support.h"

extern char** environ;

namespace bench {

// The X server's reports of windows mapped on the root window. Nothing else
// runs on the benchmark's private display, so the first top-level window
// mapped after the start is the program's.
class StartupWatch::MapWatch {
public:
    MapWatch() : display(XOpenDisplay(nullptr))
    {
        if (!display)
            return;
        root = DefaultRootWindow(display);
        XSelectInput(display, root, SubstructureNotifyMask);
        // Xlib only buffers the selection above; this round trip makes sure the server has it
        // before a program can map a window.
        XSync(display, False);
        Drain();
    }
    ~MapWatch()
    {
        if (display)
            XCloseDisplay(display);
    }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool Ok() const { return display != nullptr; }

    void Drain()
    {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }

    // Waits for a top-level, not override-redirect window to be mapped.
    bool WaitMapped(double seconds, int* width, int* height)
    {
        const double limit = Now() + seconds;
        while (Now() < limit) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
                    XWindowAttributes attributes;
                    if (XGetWindowAttributes(display, event.xmap.window, &attributes)) {
                        *width = attributes.width;
                        *height = attributes.height;
                    }
                    return true;
                }
            }
            // XPending has found nothing more to read, so poll sleeps until new bytes arrive; the
            // 5 ms cap brings the loop back to its deadline check.
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 5);
        }
        return false;
    }

private:
    Display* display;
    Window root = 0;
};

StartupWatch::StartupWatch() : watch(std::make_unique<MapWatch>())
{
    if (!watch->Ok())
        std::fprintf(stderr, "cannot open the display\n");
}

// Defined here, where MapWatch is complete, because the unique_ptr must be able to delete it.
StartupWatch::~StartupWatch() = default;

bool StartupWatch::Ok() const
{
    return watch->Ok();
}

StartupRun StartupWatch::Run(const std::vector<std::string>& args, const std::string& cwd)
{
    StartupRun run;
    if (!watch->Ok())
        return run;
    // What the previous program's windows reported.
    watch->Drain();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const double start = Now();
    pid_t pid = 0;
    // posix_spawn returns the error number itself and does not search PATH, so args[0] must be a
    // path to the program.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return run;
    }
    run.ok = watch->WaitMapped(30, &run.width, &run.height);
    run.seconds = Now() - start;
    // Read before the kill, as the process's memory figures go when it ends; 51200 kB gives 50 MB.
    run.peakMb = StatusKb("VmHWM", pid) / 1024.0;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return run;
}

}  // namespace bench
