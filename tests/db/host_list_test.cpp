// A connection that lists several hosts: the list read as typed, the first
// host that answers and is fit used (a Galera node out of "Synced" passed
// over), the one that answered named, and reconnects trying the list again.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <mysql.h>

#include "db/connect_attempt.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/host_list.h"
#include "tests/support/attempt_connect.h"
#include "tests/support/test_server.h"

namespace {

std::string Port(unsigned int port)
{
    return std::to_string(port);
}

// A loopback port nothing listens on (bound for a moment, then let go).
unsigned int DeadPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

unsigned int GaleraPort()
{
    const char* port = std::getenv("ORRERY_GALERA_PORT");
    return port ? static_cast<unsigned int>(std::atoi(port)) : 0;
}

ConnectParams ListParams(const std::string& hosts, unsigned int port = 0)
{
    const TestServer& server = TestServerParams();
    ConnectParams params;
    params.host = hosts;
    params.port = port;
    params.user = server.user;
    params.password = server.password;
    // (The Galera node has none of the test server's databases.)
    return params;
}

ConnectOutcome Connect(const ConnectParams& params)
{
    return ConnectThroughAttempt(params);
}

// Takes the Galera node out of "Synced" (a donor) or back, as root would.
void SetGaleraDesynced(bool desynced)
{
    const TestServer& server = TestServerParams();
    MYSQL* handle = NewHandle();
    ASSERT_TRUE(RealConnect(handle, "127.0.0.1", server.user.c_str(), server.password.c_str(), nullptr,
                            GaleraPort()));
    ExecSql(handle, desynced ? "SET GLOBAL wsrep_desync = ON" : "SET GLOBAL wsrep_desync = OFF");
    CloseHandle(handle);
}

}  // namespace

TEST(ParseHostList, ReadsTheListAsTyped)
{
    struct Case {
        const char* text;
        std::vector<ListedHost> hosts;
    };
    const Case cases[] = {
        {"db1", {{"db1", 3310}}},
        {"", {{"", 3310}}},
        {"db1, db2:3307", {{"db1", 3310}, {"db2", 3307}}},
        {" db1 ,, db2 , ", {{"db1", 3310}, {"db2", 3310}}},
        {"[::1]:3308, ::1, [fe80::2]", {{"::1", 3308}, {"::1", 3310}, {"fe80::2", 3310}}},
        {"a:port, b:70000, c:0", {{"a", 3310}, {"b", 3310}, {"c", 3310}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHostList(c.text, 3310), c.hosts);
    }
    EXPECT_EQ(NormalHostList("db1, [::1]:3308", 0), "db1:3306, [::1]:3308");
}

TEST(ListedHosts, TheFirstThatAnswersIsUsedAndNamed)
{
    const unsigned int main = TestServerParams().port;
    const unsigned int dead = DeadPort();
    ConnectOutcome outcome = Connect(ListParams("127.0.0.1:" + Port(dead) + ", 127.0.0.1:" + Port(main)));
    ASSERT_NE(outcome.handle, nullptr) << outcome.error;
    EXPECT_NE(outcome.facts.connectNotice.find("127.0.0.1:" + Port(dead) + ": "), std::string::npos)
        << outcome.facts.connectNotice;
    EXPECT_EQ(outcome.facts.params.hostList, "127.0.0.1:" + Port(dead) + ", 127.0.0.1:" + Port(main));
    EXPECT_EQ(QueryValue(outcome.handle, "select @@port"), Port(main));
    Connection connection(outcome.handle, std::move(outcome.facts));
    EXPECT_EQ(connection.HostShown(), "127.0.0.1:" + Port(main));

    // None answers: every host is named with its reason.
    const unsigned int other = DeadPort();
    ConnectOutcome none = Connect(ListParams("127.0.0.1:" + Port(dead) + ",127.0.0.1:" + Port(other)));
    EXPECT_EQ(none.handle, nullptr);
    const std::string error = none.error.utf8_string();
    EXPECT_EQ(error.rfind("No listed host could be used: ", 0), 0u) << error;
    EXPECT_NE(error.find(":" + Port(dead) + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(":" + Port(other) + ": "), std::string::npos) << error;
}

TEST(ListedHosts, AGaleraNodeOutOfSyncIsPassedOverUnlessNoOtherAnswers)
{
    const unsigned int galera = GaleraPort();
    ASSERT_NE(galera, 0u) << "no Galera test node: run the tests through scripts/test.sh";
    const unsigned int main = TestServerParams().port;
    const std::string galeraHost = "127.0.0.1:" + Port(galera);
    const std::string mainHost = "127.0.0.1:" + Port(main);

    // In sync, it is used like any server.
    ConnectOutcome synced = Connect(ListParams(galeraHost + ", " + mainHost));
    ASSERT_NE(synced.handle, nullptr) << synced.error;
    EXPECT_EQ(QueryValue(synced.handle, "select @@port"), Port(galera));
    EXPECT_EQ(synced.facts.connectNotice, "");
    CloseHandle(synced.handle);

    SetGaleraDesynced(true);
    struct Case {
        std::string hosts;
        unsigned int port;   // the port field's
        unsigned int lands;
        std::string notice;  // a part of what the user is told
    };
    const Case cases[] = {
        {galeraHost + ", " + mainHost, 0, main, galeraHost + ": Galera node not synced (Donor/Desynced)"},
        // Chosen alone, it is kept; the user is told.
        {"127.0.0.1", galera, galera, "Galera node not synced (Donor/Desynced)"},
        {galeraHost + ", 127.0.0.1:" + Port(DeadPort()), 0, galera, "connected to " + galeraHost + " anyway"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hosts);
        ConnectOutcome outcome = Connect(ListParams(c.hosts, c.port));
        ASSERT_NE(outcome.handle, nullptr) << outcome.error;
        EXPECT_EQ(QueryValue(outcome.handle, "select @@port"), Port(c.lands));
        EXPECT_NE(outcome.facts.connectNotice.find(c.notice), std::string::npos) << outcome.facts.connectNotice;
        CloseHandle(outcome.handle);
    }

    // A lost link reconnects to the first listed host that answers and is
    // fit: once the node is back in sync, that is the node again.
    ConnectOutcome outcome = Connect(ListParams(galeraHost + ", " + mainHost));
    ASSERT_NE(outcome.handle, nullptr) << outcome.error;
    Connection connection(outcome.handle, std::move(outcome.facts));
    EXPECT_EQ(connection.HostShown(), mainHost);
    SetGaleraDesynced(false);
    bool reconnected = false;
    std::string port;
    connection.Post([&](MYSQL* handle) {
        const std::string kill = "KILL " + std::to_string(connection.ServerThreadId());
        MYSQL* killer = ConnectTestHandle();
        mysql_real_query(killer, kill.c_str(), static_cast<unsigned long>(kill.size()));
        CloseHandle(killer);
        std::string tunnelError;
        std::string notice;
        reconnected = connection.ReconnectFromJob(&tunnelError, &notice);
        port = QueryValue(handle, "select @@port");
    });
    ASSERT_TRUE(connection.WaitIdle(30000));
    EXPECT_TRUE(reconnected);
    EXPECT_EQ(port, Port(galera));
    EXPECT_EQ(connection.HostShown(), galeraHost);
}
