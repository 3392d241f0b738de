#pragma once

// What the benchmark's parent and its measured child processes share.

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "db/mysql_fwd.h"

namespace bench {

// The server scripts/bench.sh started, from ORRERY_TEST_HOST/PORT/USER/PASSWORD.
struct Server {
    std::string host = "127.0.0.1";
    unsigned int port = 3306;
    std::string user = "orrery";
    std::string password;
};
Server ServerFromEnvironment();
MYSQL* Connect(const Server& server, const char* db);
// Runs SQL to its end; false (with the error on stderr) when a result failed.
bool Exec(MYSQL* handle, const std::string& sql);

// Seconds of a monotonic clock.
double Now();

// Fires on the window's thread (every 10 ms, as the cases start it) and keeps
// the longest gap between two firings, in seconds.
class GapTimer : public wxTimer {
public:
    void Notify() override
    {
        const double now = Now();
        if (last > 0 && now - last > maxGap)
            maxGap = now - last;
        last = now;
    }
    double last = -1;
    double maxGap = 0;
};

// A field of /proc/<pid>/status in kilobytes ("VmRSS", "VmHWM"); 0 when
// unknown. pid 0 is this process.
long StatusKb(const char* field, pid_t pid = 0);

// The machine's load as `uptime` prints it ("load average: 1.00, 0.80, 0.70").
std::string LoadAverage();
// The one-minute load.
double LoadNow();

// One finished child process.
struct ChildRun {
    bool ok = false;
    double seconds = 0;   // wall time from spawn to exit
    double endedAt = 0;   // when it had ended (Now())
    double peakMb = 0;    // the kernel's peak resident size of the process
    std::map<std::string, std::string> report;  // "key value" lines it printed

    double Number(const std::string& key, double fallback = -1) const;
};

// Runs args as a child with a clean address space (posix_spawn), its output
// to /dev/null or, with capture, read as "key value" lines; env holds extra
// "NAME=value" entries.
ChildRun RunChild(const std::vector<std::string>& args, bool capture,
                  const std::vector<std::string>& env = {});

// This program's own path, to run it again as a measured child.
std::string SelfPath();

// The median of a case's figures, and the lowest and the highest.
struct Spread {
    double median = 0, low = 0, high = 0;
};
Spread SpreadOf(std::vector<double> values);

// Runs one warm-up pair (not counted) and then `pairs` pairs of (ours,
// reference) child processes, both sides back to back in alternating order,
// prepare() before every side; prints every pair with the one-minute load,
// then the median of the pairs' ratios. With idleMb of 0 or more, ours'
// peak memory is also shown above that idle figure, and the most of it.
void CompareChildren(const char* name, int pairs, const std::vector<std::string>& ours,
                     const std::vector<std::string>& reference, const std::function<void()>& prepare,
                     double idleMb = -1);

// Starts the toolkit with an application that opens no window, runs run()
// and ends the toolkit again: the main of the benchmarks that drive one
// dialog. 1 when the toolkit cannot start (no display).
int RunInToolkit(int argc, char** argv, const std::function<int()>& run);

}  // namespace bench
