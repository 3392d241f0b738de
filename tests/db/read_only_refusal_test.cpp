// What a read-only connection refuses before sending: exactly what the
// server's read-only session would still run, however it is written.
#include <string>

#include <gtest/gtest.h>

#include "db/read_only_refusal.h"
#include "db/sql_statement_class.h"

namespace {

struct RefusalCase {
    const char* sql;
    // A piece of the reason, "" when the text is left to the server.
    const char* reason;
};

TEST(ReadOnlyRefusal, RefusesWhatTheServerStillRunsAndNothingElse)
{
    const RefusalCase cases[] = {
        // Left to the server, which refuses them with 1792 (or they read only).
        {"insert into t values (1)", ""},
        {"update t set a = 1", ""},
        {"delete t1 from t1 join t2 on t1.id = t2.id", ""},
        {"create table t (a int); drop table u; truncate v", ""},
        {"grant select on d.* to u@'%'", ""},
        {"set password for u@'%' = password('x')", ""},
        {"select nextval(s)", ""},
        {"lock tables t read", ""},
        {"select * from t into @v", ""},
        {"set names utf8mb4; set sql_mode = ''; set @x = 1; set @global = 2", ""},
        {"set session transaction read only", ""},
        {"set tx_read_only = 1; set @@session.tx_read_only = ON", ""},
        {"start transaction read only", ""},
        {"start transaction with consistent snapshot", ""},
        {"xa start 'x'", ""},
        {"prepare s from 'select 1'; execute s", ""},
        {"execute immediate 'insert into t values (1)'", ""},
        {"select 'set global x = 1', \"kill 3\" -- ; flush tables", ""},
        {"select 1 /* ; set global max_connections = 5 */", ""},
        {"check table t; show processlist; explain update t set a = 1", ""},
        // Global settings.
        {"set global max_connections = 10", "changes a global setting"},
        {"SET @@GLOBAL.max_connections=10", "changes a global setting"},
        {"set @@session.sql_mode = '', @@global.read_only = 1", "changes a global setting"},
        {"set global transaction read write", "changes a global setting"},
        {"set persist max_connections = 10", "changes a global setting"},
        {"/*!50000 set global max_connections = 10 */", "changes a global setting"},
        {"/*M!100100 SET GLOBAL general_log = 1 */", "changes a global setting"},
        {"select 1; -- a note\nset global max_connections = 10", "changes a global setting"},
        {"set statement max_statement_time = 1 for set global max_connections = 10", "changes a global setting"},
        {"prepare s from 'set global max_connections = 10'", "changes a global setting"},
        {"execute immediate 'SET GLOBAL max_connections=10'", "changes a global setting"},
        {"begin not atomic set global max_connections = 10; end", "changes a global setting"},
        {"if 1 then select 1; else set global max_connections = 10; end if", "changes a global setting"},
        // The session made read-write again.
        {"set session transaction read write", "read-write"},
        {"set transaction isolation level read committed, read write", "read-write"},
        {"set local transaction read write", "read-write"},
        {"start transaction read write", "read-write"},
        {"start transaction with consistent snapshot, read write", "read-write"},
        {"set tx_read_only = 0", "read-write"},
        {"set session tx_read_only = off", "read-write"},
        {"set @@tx_read_only = default", "read-write"},
        {"set @@local.transaction_read_only := 0", "read-write"},
        {"set sql_mode = '', tx_read_only = @x", "read-write"},
        {"set statement tx_read_only = 0 for insert into t values (1)", "read-write"},
        // The whole server.
        {"kill 12", "acts on the whole server (KILL)"},
        {"KILL QUERY 12", "acts on the whole server (KILL)"},
        {"flush privileges", "(FLUSH)"},
        {"flush tables with read lock", "(FLUSH)"},
        {"reset query cache", "(RESET)"},
        {"purge binary logs before now()", "(PURGE)"},
        {"shutdown", "(SHUTDOWN)"},
        {"change master to master_host = 'h'", "(CHANGE)"},
        {"stop slave", "(STOP)"},
        {"start replica", "(START)"},
        {"cache index t in default", "(CACHE)"},
        {"load index into cache t", "(LOAD)"},
        {"binlog 'AAAA'", "(BINLOG)"},
        // Files, statistics, code that cannot be read.
        {"select * from t into outfile '/tmp/x'", "writes a file on the server's host"},
        {"(select 1) into dumpfile '/tmp/y'", "writes a file"},
        {"with x as (select 1) select * from x into outfile '/tmp/z'", "writes a file"},
        {"analyze table t", "statistics"},
        {"call p()", "runs a procedure"},
        {"prepare s from @text", "cannot be read before it runs"},
        {"execute immediate concat('set global ', 'x = 1')", "cannot be read before it runs"},
        // Keywords that are names here open no block that would hide what follows.
        {"select t.case from t; set global max_connections = 10", "changes a global setting"},
        {"set @if = 1, @case = 2; set global max_connections = 10", "changes a global setting"},
        {"select begin from t; set global max_connections = 10", "changes a global setting"},
        {"create procedure p() select begin, end from t; set global max_connections = 10",
         "changes a global setting"},
                // Strings that hide a statement only when backslashes escape nothing
        // (the text switches that on itself).
        {"set sql_mode = 'NO_BACKSLASH_ESCAPES'; select 'a\\'; set global max_connections = 10; -- '",
         "changes a global setting"},
    };
    for (const RefusalCase& c : cases) {
        const std::string reason = ReadOnlyRefusal(c.sql);
        if (*c.reason == '\0')
            EXPECT_EQ(reason, "") << c.sql;
        else
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.sql << "\n  reason: " << reason;
    }
}

TEST(ReadOnlyRefusal, QuotesTheStatementItRefuses)
{
    EXPECT_EQ(ReadOnlyRefusal("select 1;\n  /* why */ SET  GLOBAL max_connections=10"),
              "\"SET GLOBAL max_connections=10\" changes a global setting of the server, which a read-only "
              "session does not prevent");
}

// Compound statements are one statement for the server: what is inside runs
// with them (BEGIN NOT ATOMIC, IF, loops) or is a stored program's body.
TEST(SqlStatementClass, CompoundStatementsAreCutAsTheServerCutsThem)
{
    struct Case {
        const char* sql;
        const char* keywords;  // the classes' keywords, inner ones in brackets
    };
    const Case cases[] = {
        {"begin not atomic update t set a = 1; select 2; end; select 3", "BEGIN [UPDATE] [SELECT] SELECT"},
        {"begin; update t set a = 1; commit", "BEGIN UPDATE COMMIT"},
        {"create procedure p() begin declare x int; if x then update t set a = 1; end if; end; delete from t",
         "CREATE [UPDATE] DELETE"},
        {"create trigger tr before insert on t for each row begin set @a = case when 1 then 2 end; end; select 1",
         "CREATE [SET] SELECT"},
        {"lbl: while 1 do select case 1 when 1 then 2 end; leave lbl; end while lbl; select 9",
         "WHILE [SELECT] [LEAVE] SELECT"},
        {"create function f() returns int return 1; select f()", "CREATE SELECT"},
        {"select if(1, 2, 3); select repeat('a', 2)", "SELECT SELECT"},
        {"begin not atomic declare continue handler for sqlexception set global x = 1; end",
         "BEGIN [SET]"},
    };
    for (const Case& c : cases) {
        std::string got;
        for (const SqlStatementClass& s : ClassifyStatements(c.sql)) {
            if (!got.empty())
                got += ' ';
            got += s.inBlock ? "[" + s.keyword + "]" : s.keyword;
        }
        EXPECT_EQ(got, c.keywords) << c.sql;
    }
}

}  // namespace
