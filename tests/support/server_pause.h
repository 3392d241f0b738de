#pragma once
// The test server stopped in its tracks (SIGSTOP): it keeps its connections
// and accepts new ones at the socket level, but answers nothing, as a server
// behind a dead link. A child process resumes it (SIGCONT) after the given
// time even if the test dies meanwhile; the pause ends at the latest when the
// object goes, and the child is waited for by its pid.
//
// A TickWatch counts the longest gap between the ticks of a timer on the
// window's thread: a window that waits on the server stops ticking.

#include <chrono>
#include <csignal>
#include <cstdlib>

#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/timer.h>

class ServerPause {
public:
    explicit ServerPause(int resumeAfterMs)
    {
        const char* pid = std::getenv("ORRERY_TEST_SERVER_PID");
        serverPid = pid ? static_cast<pid_t>(std::atol(pid)) : 0;
        if (serverPid <= 0) {
            ADD_FAILURE() << "the test script named no server pid";
            return;
        }
        EXPECT_EQ(::kill(serverPid, SIGSTOP), 0);
        resumer = ::fork();
        if (resumer == 0) {
            // Only what is safe after fork in a threaded process.
            timespec wait{resumeAfterMs / 1000, (resumeAfterMs % 1000) * 1000000L};
            while (::nanosleep(&wait, &wait) != 0) {
            }
            ::kill(serverPid, SIGCONT);
            ::_exit(0);
        }
    }

    ~ServerPause() { Resume(); }
    ServerPause(const ServerPause&) = delete;
    ServerPause& operator=(const ServerPause&) = delete;

    // Resumes the server now (or confirms the child did), and reaps the child.
    void Resume()
    {
        if (serverPid > 0)
            ::kill(serverPid, SIGCONT);
        if (resumer > 0) {
            ::kill(resumer, SIGKILL);
            ::waitpid(resumer, nullptr, 0);
            resumer = 0;
        }
    }

private:
    pid_t serverPid = 0;
    pid_t resumer = 0;
};

class TickWatch : public wxTimer {
public:
    TickWatch() { Start(20); }

    void Notify() override
    {
        const auto now = std::chrono::steady_clock::now();
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
        if (gap > longest)
            longest = gap;
        last = now;
        ++ticks;
    }

    // Since the watch started, ticks included up to now (the time since the
    // last tick counts too, so a freeze at the very end is seen).
    long long LongestGapMs() const
    {
        const auto sinceLast = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - last)
                                   .count();
        return sinceLast > longest ? sinceLast : longest;
    }
    int Ticks() const { return ticks; }

    // Forgets the gaps so far (after work the test itself did on the thread).
    void Restart()
    {
        last = std::chrono::steady_clock::now();
        longest = 0;
    }

private:
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    long long longest = 0;
    int ticks = 0;
};
