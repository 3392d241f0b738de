// A file run on a guarded connection: its UPDATE and DELETE statements of
// every row are found before anything runs, as the run will split it.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "import/sql_file_guard.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wx_print.h"

namespace {

TEST(SqlFileGuard, FindsTheFilesUpdatesAndDeletesOfEveryRowWithTheirLines)
{
    TempDir dir;
    const std::string path = dir.File("dump.sql");
    {
        std::ofstream out(path, std::ios::binary);
        out << "-- update t set a = 1;\n"
               "update t set a = 1 where id = 1;\n"
               "DELIMITER ;;\n"
               "CREATE PROCEDURE p() BEGIN\n  DELETE FROM u;\nEND ;;\n"
               "DELIMITER ;\n"
               "insert into t values ('it\\'s; delete from t');\n"
               "delete from u;\n"
               "update t set a = 2 limit 1;\n";
        for (int i = 0; i < 6; ++i)
            out << "update t" << i << " set a = 3;\n";
    }
    const SqlFileGuarded guarded = GuardedStatementsOfFile(path, {});
    EXPECT_EQ(guarded.count, 7);
    ASSERT_EQ(guarded.statements.size(), 5u);
    EXPECT_EQ(guarded.lines[0], 9);
    EXPECT_EQ(guarded.lines[1], 11);
    EXPECT_EQ(SqlFileGuardQuestion(Environment::Production, "db1", "/x/dump.sql", guarded),
              "On the Production connection db1:\n\n\"/x/dump.sql\" holds 7 UPDATE or DELETE statements without "
              "WHERE, each changing every row of its table:\nDELETE u (line 9)\nUPDATE t0 (line 11)\nUPDATE t1 "
              "(line 12)\nUPDATE t2 (line 13)\nUPDATE t3 (line 14)\n...\n\nRun the file?");

    // Stopped, it says so; a file without any asks nothing.
    EXPECT_TRUE(GuardedStatementsOfFile(path, [] { return true; }).stopped);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "select 1;\ndelete from t where id = 3;\n";
    }
    EXPECT_EQ(GuardedStatementsOfFile(path, {}).count, 0);
}

}  // namespace
