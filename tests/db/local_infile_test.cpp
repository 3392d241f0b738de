#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "db/connect_server.h"
#include "db/counted_statement.h"
#include "db/local_infile.h"
#include "tests/support/test_server.h"

namespace {

// A source that sends `text` once.
LocalInfileSource SourceOf(const std::string& text)
{
    auto sent = std::make_shared<bool>(false);
    LocalInfileSource source;
    source.read = [text, sent](char* buffer, unsigned int size) -> long {
        if (*sent)
            return 0;
        *sent = true;
        const std::size_t n = std::min<std::size_t>(size, text.size());
        std::memcpy(buffer, text.data(), n);
        return static_cast<long>(n);
    };
    return source;
}

class LocalInfileTest : public testing::Test {
protected:
    void SetUp() override
    {
        handle = ConnectTestHandle(TestServerParams().db);
        ASSERT_NE(handle, nullptr);
        ExecSql(handle, "DROP TABLE IF EXISTS infile_t; CREATE TABLE infile_t (id int, v varchar(40))");
        // A file of the user's that no server may read.
        secretPath = "/tmp/orrery-infile-secret-" + std::to_string(::getpid());
        std::ofstream(secretPath, std::ios::trunc) << "42\tsecret\n";
    }
    void TearDown() override
    {
        ExecSql(handle, "DROP TABLE IF EXISTS infile_t");
        CloseHandle(handle);
        std::remove(secretPath.c_str());
    }

    std::string LoadNaming(const std::string& file)
    {
        return "LOAD DATA LOCAL INFILE '" + file + "' INTO TABLE infile_t";
    }
    std::string Rows()
    {
        return QueryValue(handle, "SELECT IFNULL(GROUP_CONCAT(CONCAT(id, '=', v) ORDER BY id), '') FROM infile_t");
    }

    MYSQL* handle = nullptr;
    std::string secretPath;
};

TEST_F(LocalInfileTest, WhateverFileTheServerAsksForOnlyTheSourceIsSent)
{
    // The statement decides the name the server's request carries.
    for (const std::string& named : {secretPath, std::string("/etc/passwd"), std::string("csv-import")}) {
        ExecSql(handle, "DELETE FROM infile_t");
        LocalInfileSource source = SourceOf("7\tours\n8\talso ours\n");
        unsigned int warnings = 99;
        const CountedOutcome outcome = RunLocalInfileStatement(handle, LoadNaming(named), source, &warnings);
        EXPECT_EQ(outcome.errorNo, 0) << named << ": " << outcome.errorText;
        EXPECT_EQ(outcome.affected, 2) << named;
        EXPECT_EQ(warnings, 0u) << named;
        EXPECT_EQ(Rows(), "7=ours,8=also ours") << named;
    }
    // The warning count is the statement's: a bad number shows as one.
    LocalInfileSource bad = SourceOf("x\tbad\n");
    unsigned int warnings = 0;
    EXPECT_EQ(RunLocalInfileStatement(handle, LoadNaming("csv-import"), bad, &warnings).errorNo, 0);
    EXPECT_EQ(warnings, 1u);
}

TEST_F(LocalInfileTest, OutsideThatStatementEveryRequestIsRefused)
{
    // Before any import, just after connecting, and after one: a statement
    // (or a server answering one) that asks for the user's file gets nothing.
    const CountedOutcome before = RunCountedStatement(handle, LoadNaming(secretPath));
    EXPECT_NE(before.errorNo, 0);
    LocalInfileSource source = SourceOf("1\tours\n");
    ASSERT_EQ(RunLocalInfileStatement(handle, LoadNaming("csv-import"), source, nullptr).errorNo, 0);
    const CountedOutcome after = RunCountedStatement(handle, LoadNaming(secretPath));
    EXPECT_NE(after.errorNo, 0);
    EXPECT_EQ(Rows(), "1=ours");

    // A source that fails ends its statement with its reason, and the
    // connection goes on.
    LocalInfileSource failing;
    failing.read = [](char*, unsigned int) -> long { return -1; };
    failing.error = "stopped";
    const CountedOutcome failed = RunLocalInfileStatement(handle, LoadNaming("csv-import"), failing, nullptr);
    EXPECT_NE(failed.errorNo, 0);
    EXPECT_NE(failed.errorText.find("stopped"), std::string::npos) << failed.errorText;
    EXPECT_EQ(QueryValue(handle, "SELECT 5"), "5");
    EXPECT_NE(RunCountedStatement(handle, LoadNaming(secretPath)).errorNo, 0);
    EXPECT_EQ(Rows().find("secret"), std::string::npos);
}

}  // namespace
