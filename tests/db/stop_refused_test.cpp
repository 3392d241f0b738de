// Stop of a session that runs code another account defined: the server
// refuses the interrupt; the refusal is known, asked again, and the session
// can be ended, after which the connection works on a new one.
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <mysql.h>

#include "db/connect_server.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "tests/support/test_server.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const user = "orrery_plain_stop";
const char* const password = "plain-stop";

class StopRefusedTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string db = TestServerParams().db;
        ExecAdminSql(std::string("DROP USER IF EXISTS '") + user + "'@'127.0.0.1'");
        ExecAdminSql(std::string("CREATE USER '") + user + "'@'127.0.0.1' IDENTIFIED BY '" + password + "'");
        ExecAdminSql(std::string("GRANT SELECT, EXECUTE ON `") + db + "`.* TO '" + user + "'@'127.0.0.1'");
        ExecAdminSql("DROP PROCEDURE IF EXISTS `" + db + "`.definer_sleep");
        ExecAdminSql("CREATE DEFINER = 'root'@'localhost' PROCEDURE `" + db +
                     "`.definer_sleep(seconds INT) SQL SECURITY DEFINER SELECT SLEEP(seconds)");
    }
    static void TearDownTestSuite()
    {
        ExecAdminSql("DROP PROCEDURE IF EXISTS `" + TestServerParams().db + "`.definer_sleep");
        ExecAdminSql(std::string("DROP USER IF EXISTS '") + user + "'@'127.0.0.1'");
    }

    static MYSQL* PlainHandle()
    {
        const TestServer& server = TestServerParams();
        MYSQL* handle = NewHandle();
        if (!RealConnect(handle, server.host.c_str(), user, password, server.db.c_str(), server.port)) {
            ADD_FAILURE() << mysql_error(handle);
            CloseHandle(handle);
            return nullptr;
        }
        return handle;
    }

    // The error number the batch ended with (0 for none), once it has ended.
    static std::future<int> PostBatch(Connection& connection, const std::string& sql)
    {
        auto done = std::make_shared<std::promise<int>>();
        connection.Post([done, sql](MYSQL* handle) {
            BatchPtr batch(RunBatch(handle, sql.c_str()));
            int errorNo = 0;
            for (const ResultNode* node = batch->head; node; node = node->next)
                if (node->kind == ResultError && errorNo == 0)
                    errorNo = node->errorNo;
            done->set_value(errorNo);
        });
        return done->get_future();
    }
};

TEST_F(StopRefusedTest, ARefusedStopIsKnownAndEndingTheSessionEndsTheRunOnANewSessionAfter)
{
    MYSQL* handle = PlainHandle();
    ASSERT_NE(handle, nullptr);
    Connection connection(handle);
    const unsigned long first = connection.ServerThreadId();
    connection.SetBusy(true);
    auto ended = PostBatch(connection, "CALL definer_sleep(20)");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(connection.EndSession()) << "nothing was refused yet";
    connection.Stop({});
    const auto start = Clock::now();
    while (!connection.StopRefused() && Clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(connection.StopRefused()) << "the refusal went unnoticed";
    ASSERT_EQ(ended.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout)
        << "the refused statement ended by itself";

    EXPECT_TRUE(connection.EndSession());
    EXPECT_FALSE(connection.EndSession()) << "ended twice";
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the wait was not ended";
    EXPECT_EQ(ended.get(), 2013);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    ASSERT_TRUE(connection.WaitIdle(10000));
    connection.SetBusy(false);

    connection.SetBusy(true);
    EXPECT_FALSE(connection.StopRefused());
    EXPECT_FALSE(connection.SessionEnded());
    auto next = PostBatch(connection, "SELECT 1");
    ASSERT_EQ(next.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(next.get(), 0);
    EXPECT_NE(connection.ServerThreadId(), first);
    connection.SetBusy(false);
    ExecAdminSql("KILL " + std::to_string(first));
}

}  // namespace
