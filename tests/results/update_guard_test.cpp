// Which statements of a run the guard asks about, read by the one SQL reader.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/sql_file_splitter.h"
#include "results/update_guard.h"

namespace {

// The guarded statements' keywords and tables, "KEYWORD target; ...".
std::string Guarded(const std::string& sql)
{
    std::string out;
    for (const GuardedStatement& s : StatementsToGuard(sql))
        out += (out.empty() ? "" : "; ") + s.keyword + " " + s.target;
    return out;
}

TEST(UpdateGuard, FindsEveryUpdateAndDeleteOfEveryRowAndNothingElse)
{
    struct Case {
        const char* sql;
        const char* guarded;
    };
    const Case cases[] = {
        {"update t set a = 1", "UPDATE t"},
        {"update low_priority ignore db.t as x set a = 1", "UPDATE db.t as x"},
        {"delete from `odd name`", "DELETE `odd name`"},
        {"delete quick from t partition (p1) order by a", "DELETE t partition (p1)"},
        {"delete t1, t2 from t1 join t2 on t1.id = t2.id", "DELETE t1, t2"},
        {"update t1 join t2 on t1.id = t2.id set t1.a = t2.a", "UPDATE t1 join t2 on t1.id = t2.id"},
        {"update t set a = 1 where id = 2; update u set b = 3", "UPDATE u"},
        {"update t set a = (select max(b) from u where u.id = t.id)", "UPDATE t"},
        {"delete from t where id in (select id from u)", ""},
        {"update t set a = 1 limit 10", ""},
        {"-- update t set a = 1\nselect 1", ""},
        {"# delete from t\nselect 1", ""},
        {"/* delete from t; */ select 1", ""},
        {"select 'delete from t'; select \"update t set a = 1\"", ""},
        {"select 'it\\'s; delete from t'", ""},
        {"select 'it''s; delete from t'", ""},
        {"select `a``; delete from t`", ""},
        {"delete from t -- where id = 1", "DELETE t"},
        {"delete from t /*! where id = 1 */", ""},
        {"/*!40000 delete from t */", "DELETE t"},
        {"create procedure p() begin update t set a = 1; delete from u; end; select 1", ""},
        {"create trigger tr after insert on t for each row delete from u", ""},
        {"begin not atomic if 1 then update t set a = 1; end if; end", "UPDATE t"},
        {"execute immediate 'delete from t'", "DELETE t"},
        {"prepare s from 'delete from t'", ""},
        {"set statement max_statement_time = 5 for update t set a = 1", "UPDATE t"},
        {"with x as (select 1) update t set a = 1", "UPDATE t"},
        {"explain delete from t; analyze table t", ""},
        // The command-line client's DELIMITER is nothing the server knows:
        // the statement fails there, and nothing after it runs.
        {"DELIMITER //\ncreate procedure p() begin update t set a = 1; end//\nDELIMITER ;", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Guarded(c.sql), c.guarded) << c.sql;
}

// A file's DELIMITER blocks come out whole; a procedure's body is no
// statement run now, the statements around it are.
TEST(UpdateGuard, StatementsOfAFileWithDelimiterBlocks)
{
    const std::string file = "update t set a = 1 where id = 1;\n"
                             "DELIMITER ;;\n"
                             "CREATE PROCEDURE p() BEGIN\n  UPDATE t SET a = 2;\n  DELETE FROM u;\nEND ;;\n"
                             "DELIMITER ;\n"
                             "delete from u;\n";
    SqlFileSplitter splitter;
    std::vector<SqlFileStatement> statements;
    splitter.Feed(file.data(), file.size(), statements);
    splitter.Finish(statements);
    std::vector<std::string> guarded;
    for (const SqlFileStatement& s : statements)
        guarded.push_back(Guarded(s.text));
    EXPECT_EQ(guarded, (std::vector<std::string>{"", "", "DELETE u"}));
}

}  // namespace
