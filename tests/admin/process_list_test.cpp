#include <gtest/gtest.h>

#include "admin/process_list.h"

namespace {

ProcessRow Row(unsigned long long id, const std::string& user, const std::string& command, long long seconds,
               const std::string& statement = std::string())
{
    ProcessRow row;
    row.id = id;
    row.user = user;
    row.host = "127.0.0.1:5000";
    row.command = command;
    row.seconds = seconds;
    row.statement = statement;
    row.statementNull = statement.empty();
    return row;
}

std::vector<unsigned long long> Ids(const std::vector<ProcessRow>& rows)
{
    std::vector<unsigned long long> ids;
    for (const ProcessRow& row : rows)
        ids.push_back(row.id);
    return ids;
}

const std::vector<ProcessRow> someRows = {
    Row(7, "app", "Sleep", 300),
    Row(12, "Report", "Query", 40, "SELECT SUM(total) FROM orders"),
    Row(3, "app", "Query", 40, "UPDATE stock SET n = n - 1"),
    Row(25, "repl", "Binlog Dump GTID", 9000),
    Row(100, "system user", "Slave_SQL", 5),
};

}  // namespace

TEST(ProcessList, FilterAndHideSleepingChooseTheRowsShown)
{
    struct Case {
        std::string filter;
        bool hideSleeping;
        std::vector<unsigned long long> ids;  // in id order
    };
    const Case cases[] = {
        {"", false, {3, 7, 12, 25, 100}},
        {"", true, {3, 12, 25, 100}},
        // Any column, without regard to case: user, statement, command, the id itself.
        {"REPORT", false, {12}},
        {"stock", false, {3}},
        {"binlog", false, {25}},
        {"10", false, {100}},
        {"app", true, {3}},
        {"nothing like it", false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ids(ShownRows(someRows, c.filter, c.hideSleeping, ColId, true)), c.ids)
            << "filter \"" << c.filter << "\" hide sleeping " << c.hideSleeping;
}

TEST(ProcessList, SortsByEveryKindOfColumnWithTheIdBetweenEquals)
{
    struct Case {
        int column;
        bool ascending;
        std::vector<unsigned long long> ids;
    };
    const Case cases[] = {
        {ColId, true, {3, 7, 12, 25, 100}},
        {ColId, false, {100, 25, 12, 7, 3}},
        // Numbers by value, not as text ("40" after "300" as text).
        {ColTime, true, {100, 3, 12, 7, 25}},
        {ColTime, false, {25, 7, 12, 3, 100}},
        // Texts without regard to case; equal users keep the id order.
        {ColUser, true, {3, 7, 25, 12, 100}},
        {ColCommand, true, {25, 3, 12, 100, 7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ids(ShownRows(someRows, "", false, c.column, c.ascending)), c.ids)
            << ProcessColumnLabel(c.column) << (c.ascending ? " ascending" : " descending");
}

TEST(ProcessList, ReplicationThreadsAndSleepersAreKnown)
{
    EXPECT_FALSE(IsReplicationThread(someRows[0]));
    EXPECT_FALSE(IsReplicationThread(someRows[1]));
    EXPECT_TRUE(IsReplicationThread(someRows[3]));
    EXPECT_TRUE(IsReplicationThread(someRows[4]));
    EXPECT_TRUE(IsSleeping(someRows[0]));
    EXPECT_FALSE(IsSleeping(someRows[1]));
}

TEST(ProcessList, KillStatementsOnePerSessionAndOneQuestionWithTheEnvironment)
{
    EXPECT_EQ(KillStatements({12, 3}, true), (std::vector<std::string>{"KILL QUERY 12", "KILL QUERY 3"}));
    EXPECT_EQ(KillStatements({12}, false), (std::vector<std::string>{"KILL CONNECTION 12"}));
    EXPECT_EQ(KillQuestion(3, false, "shop", Environment::Production),
              "Kill 3 sessions on the Production connection \"shop\"? Their clients lose the connection.");
    EXPECT_EQ(KillQuestion(1, true, "local", Environment::None),
              "Kill the statements running in 1 session on the connection \"local\"? The sessions stay connected.");
}
