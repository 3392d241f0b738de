// Waits on a server that does not answer (paused) end when the program
// leaves them: a cancelled connect, an armed query, a connection destroyed
// while its job and its stop connection wait.
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/event.h>

#include "db/cancellable_wait.h"
#include "db/connect_attempt.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "db/window_thread.h"
#include "tests/support/held_events.h"
#include "tests/support/server_pause.h"
#include "tests/support/test_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Longer than anything here may take: a wait that lasts until the server
// comes back took at least this long.
constexpr int pauseMs = 6000;

long long MillisSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

ConnectParams TestParams()
{
    return TestServerConnectParams();
}

TEST(CancellableWait, FiringEndsAQueryWaitingOnTheServer)
{
    MYSQL* handle = ConnectTestHandle();
    ASSERT_NE(handle, nullptr);
    InstallCancellableWait(handle);
    WaitCanceller canceller;
    std::string error;
    const auto start = Clock::now();
    {
        ServerPause pause(pauseMs);
        std::thread waiter([&] {
            WaitCanceller::Arm arm(canceller);
            BatchPtr batch(RunBatch(handle, "select 1"));
            error = batch->head && batch->head->text ? *batch->head->text : "";
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(canceller.Fired());
        canceller.Fire();
        waiter.join();
        EXPECT_LT(MillisSince(start), pauseMs);
    }
    EXPECT_TRUE(canceller.Fired());
    EXPECT_NE(error.find("Lost connection"), std::string::npos) << error;
    CloseHandle(handle);
}

TEST(ConnectAttempt, CancelledWhileTheServerIsSilentEndsAtOnceAndDeliversNothing)
{
    HeldEvents deliverTo;
    std::atomic<bool> called{false};
    const auto start = Clock::now();
    {
        ServerPause pause(pauseMs);
        auto attempt = std::make_unique<ConnectAttempt>(
            deliverTo, TestParams(), [&](ConnectOutcome&) { called = true; });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        attempt.reset();
        EXPECT_LT(MillisSince(start), pauseMs);
    }
    FinishConnectAttempts();
    deliverTo.Deliver();
    EXPECT_FALSE(called);
}

TEST(ConnectAttempt, ConnectsOffTheCallersThread)
{
    HeldEvents deliverTo;
    std::atomic<bool> called{false};
    MYSQL* handle = nullptr;
    LinkFacts facts;
    {
        // The caller names itself the window's thread: the attempt must not
        // call the client library there.
        WindowThreadCheck check;
        ConnectAttempt attempt(deliverTo, TestParams(), [&](ConnectOutcome& outcome) {
            called = true;
            handle = outcome.handle;
            outcome.handle = nullptr;
            facts = outcome.facts;
        });
        const auto start = Clock::now();
        while (!called && MillisSince(start) < 20000) {
            deliverTo.Deliver();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_TRUE(called);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(facts.database, TestServerParams().db);
    EXPECT_EQ(facts.user, TestServerParams().user);
    EXPECT_NE(facts.threadId, 0u);
    EXPECT_FALSE(facts.serverVersion.empty());
    EXPECT_EQ(QueryValue(handle, "select connection_id()"), std::to_string(facts.threadId));
    CloseHandle(handle);
}

TEST(Connection, EndingItWhileTheServerIsSilentDoesNotWaitForTheServer)
{
    auto connection = std::make_unique<Connection>(ConnectTestHandle(TestServerParams().db));
    ServerPause pause(pauseMs);
    const auto start = Clock::now();
    std::atomic<bool> ran{false};
    connection->Post([&](MYSQL* handle) {
        BatchPtr batch(RunBatch(handle, "select 1"));
        ran = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The stop connection waits on the silent server too.
    connection->Stop({});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(ran);
    // The job is cut after a short grace, the stop gives up, the server
    // still paused.
    connection.reset();
    EXPECT_TRUE(ran);
    EXPECT_LT(MillisSince(start), pauseMs);
}

TEST(Connection, StopOnASilentServerCutsTheRunsLinkAndTheConnectionComesBack)
{
    Connection connection(ConnectTestHandle(TestServerParams().db));
    std::atomic<bool> done{false};
    std::atomic<bool> refused{false};
    std::string error;
    {
        ServerPause pause(30000);
        const auto start = Clock::now();
        connection.Post([&](MYSQL* handle) {
            BatchPtr batch(RunBatch(handle, "select 1"));
            error = batch->head && batch->head->text ? *batch->head->text : "";
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        connection.Stop([&](const std::string&) { refused = true; });
        while (!done && MillisSince(start) < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(done) << "the run still waits on the silent server";
    }
    EXPECT_NE(error.find("Lost connection"), std::string::npos) << error;
    EXPECT_FALSE(refused);

    // Once the server answers again, the connection's next job reconnects
    // and its waits are not cut any more.
    std::promise<std::string> answer;
    connection.Post([&](MYSQL* handle) {
        ReconnectHandle(handle);
        connection.NoteReconnected();
        answer.set_value(QueryValue(handle, "select 42"));
    });
    auto future = answer.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(future.get(), "42");
}

}  // namespace
