// A connection's session settings reach the server on every session of it:
// the first connect, another session like it, and a reconnect.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <mysql.h>

#include "db/connect_attempt.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/link_facts.h"
#include "db/query_batch.h"
#include "db/session_like.h"
#include "tests/support/held_events.h"
#include "tests/support/test_server.h"

namespace {

ConnectParams ParamsWith(const SessionSettings& settings)
{
    ConnectParams params = TestServerConnectParams();
    params.settings = settings;
    return params;
}

// What the server says of the session: read-only, safe updates, autocommit.
std::string SessionState(MYSQL* handle)
{
    return QueryValue(handle, "select concat(@@tx_read_only + 0, @@sql_safe_updates + 0, @@autocommit + 0)");
}

// Runs an attempt to its end; the handle is the caller's.
ConnectOutcome Finish(HeldEvents& events, std::unique_ptr<ConnectAttempt>& attempt, bool& called,
                      ConnectOutcome& kept)
{
    const auto start = std::chrono::steady_clock::now();
    while (!called && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        events.Deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    attempt.reset();
    return std::move(kept);
}

struct SettingsCase {
    const char* name;
    SessionSettings settings;
    const char* state;
};

SessionSettings Settings(bool readOnly, bool safeUpdates, bool manualCommit)
{
    SessionSettings settings;
    settings.readOnly = readOnly;
    settings.safeUpdates = safeUpdates;
    settings.manualCommit = manualCommit;
    return settings;
}

}  // namespace

TEST(SessionSettings, EverySessionOfTheConnectionGetsThem)
{
    const SettingsCase cases[] = {
        {"none", Settings(false, false, false), "001"},
        {"read-only", Settings(true, false, false), "101"},
        {"safe updates", Settings(false, true, false), "011"},
        {"manual commit", Settings(false, false, true), "000"},
        {"all", Settings(true, true, true), "110"},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        MYSQL* first = ConnectWithParams(NewHandle(), ParamsWith(c.settings));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(SessionState(first), c.state);
        // As a connect attempt hands them over: the settings with the facts.
        LinkFacts facts = FactsOfHandle(first);
        facts.params.settings = c.settings;
        Connection connection(first, std::move(facts));
        {
            HeldEvents events;
            bool called = false;
            ConnectOutcome kept;
            auto attempt = ConnectSessionLike(connection, events, [&](ConnectOutcome& outcome) {
                called = true;
                kept.handle = outcome.handle;
                kept.facts = outcome.facts;
                kept.error = outcome.error;
                outcome.handle = nullptr;
            });
            ConnectOutcome other = Finish(events, attempt, called, kept);
            ASSERT_NE(other.handle, nullptr) << other.error;
            EXPECT_NE(other.facts.threadId, connection.ServerThreadId());
            EXPECT_EQ(SessionState(other.handle), c.state);
            EXPECT_EQ(other.facts.params.settings.readOnly, c.settings.readOnly);
            EXPECT_EQ(other.facts.params.settings.manualCommit, c.settings.manualCommit);
            CloseHandle(other.handle);
        }
        // A reconnect gets a new session: the settings are set on it again.
        std::string after;
        connection.Post([&](MYSQL* handle) {
            const std::string kill = "kill " + std::to_string(connection.ServerThreadId());
            MYSQL* killer = ConnectWithParams(NewHandle(), ParamsWith(SessionSettings()));
            if (killer) {
                mysql_real_query(killer, kill.c_str(), kill.size());
                CloseHandle(killer);
            }
            if (ReconnectHandle(handle)) {
                connection.NoteReconnected();
                after = SessionState(handle);
            }
        });
        ASSERT_TRUE(connection.WaitIdle(20000));
        EXPECT_EQ(after, c.state);
    }
}

TEST(SessionSettings, AReadOnlySessionRefusesWrites)
{
    SessionSettings settings;
    settings.readOnly = true;
    MYSQL* handle = ConnectWithParams(NewHandle(), ParamsWith(settings));
    ASSERT_NE(handle, nullptr);
    MYSQL* writer = ConnectWithParams(NewHandle(), ParamsWith(SessionSettings()));
    ASSERT_NE(writer, nullptr);
    const char* make = "create table if not exists session_settings_probe (id int) engine=InnoDB";
    ASSERT_EQ(mysql_real_query(writer, make, strlen(make)), 0) << mysql_error(writer);
    const char* insert = "insert into session_settings_probe values (1)";
    EXPECT_NE(mysql_real_query(handle, insert, strlen(insert)), 0);
    EXPECT_EQ(mysql_errno(handle), 1792u) << mysql_error(handle);
    EXPECT_EQ(QueryValue(writer, "select count(*) from session_settings_probe"), "0");
    const char* drop = "drop table session_settings_probe";
    mysql_real_query(writer, drop, strlen(drop));
    CloseHandle(writer);
    CloseHandle(handle);
}

// Every question about a connection names it the same way, with its
// environment's word when it has one.
TEST(SessionSettingsWordsTest, QuestionsNameTheConnectionWithItsEnvironment)
{
    struct Case {
        Environment environment;
        const char* name;
        const char* named;
    };
    const Case cases[] = {
        {Environment::None, "shop", "the connection \"shop\""},
        {Environment::Development, "dev box", "the Development connection \"dev box\""},
        {Environment::Staging, "", "the Staging connection"},
        {Environment::Production, "shop", "the Production connection \"shop\""},
    };
    for (const Case& c : cases) {
        SessionSettings settings;
        settings.environment = c.environment;
        EXPECT_EQ(ConnectionInQuestions(settings, c.name), c.named);
        EXPECT_EQ(EnvironmentFromFileName(EnvironmentFileName(c.environment)), c.environment);
    }
}
