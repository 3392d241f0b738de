// What a connection's jobs hold is released on the window's thread (here the
// test's own), never on the connection's thread, even when the job's own
// reference is the last one left.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "db/connection.h"
#include "tests/support/test_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes the thread it dies on.
struct ReleaseProbe {
    explicit ReleaseProbe(std::atomic<std::thread::id>& releasedOn) : releasedOn(releasedOn) {}
    ~ReleaseProbe() { releasedOn = std::this_thread::get_id(); }
    std::atomic<std::thread::id>& releasedOn;
};

// Handles what waits for this thread until done() or ten seconds pass.
bool HandleEventsUntil(const std::function<bool()>& done)
{
    const auto limit = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() > limit)
            return false;
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct ReleaseCase {
    const char* name;
    bool connectionStays;  // false: the connection is closed before anything delivered is handled
};

TEST(ConnectionRelease, AJobsLastReferenceIsReleasedOnTheWindowsThread)
{
    const ReleaseCase cases[] = {{"delivered and handled", true}, {"connection closed first", false}};
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto connection = std::make_unique<Connection>(ConnectTestHandle(TestServerParams().db));
        std::atomic<std::thread::id> releasedOn{std::thread::id()};
        std::atomic<bool> handled{false};
        std::atomic<bool> dropped{false};
        {
            auto probe = std::make_shared<ReleaseProbe>(releasedOn);
            // As a statement run does: the job delivers its end (sharing the
            // run with it), and returns only after the window's thread has
            // handled that and let go of its share.
            connection->Post([&, raw = connection.get(), probe](MYSQL*) {
                if (c.connectionStays) {
                    raw->Deliver([&handled, probe] { handled = true; });
                    const auto limit = Clock::now() + std::chrono::seconds(10);
                    while (!dropped && Clock::now() < limit)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        }
        if (c.connectionStays) {
            ASSERT_TRUE(HandleEventsUntil([&] { return handled.load(); }));
            // The handled delivery is gone with its event by now.
            dropped = true;
            ASSERT_TRUE(connection->WaitIdle(10000));
            EXPECT_EQ(releasedOn.load(), std::thread::id()) << "released before the window's thread took it back";
            ASSERT_TRUE(HandleEventsUntil([&] { return releasedOn.load() != std::thread::id(); }));
        } else {
            ASSERT_TRUE(connection->WaitIdle(10000));
            connection.reset();
        }
        EXPECT_EQ(releasedOn.load(), std::this_thread::get_id());
    }
}

}  // namespace
