// The statement texts and parameter pieces of the schema browser.
#include <gtest/gtest.h>

#include "db/active_conv.h"
#include "db/column_facts.h"
#include "db/connect_server.h"
#include "schema/schema_statements.h"
#include "schema/schema_tree.h"
#include "tests/support/test_server.h"
#include "tests/support/wx_print.h"
#include "ui/window_ids.h"

TEST(SchemaStatements, NamesAreQuotedAndEscaped)
{
    const LiteralStyle style;
    const wxString odd = "odd`name'-db";
    struct Case {
        wxString got;
        wxString expected;
    };
    bool asText = false;
    const Case cases[] = {
        {UseStatement(odd), "use `odd``name'-db`"},
        {QualifiedName(odd, "it's;here"), "`odd``name'-db`.`it's;here`"},
        {TableListQuery(style, odd),
         "select table_name from information_schema.TABLES where table_type<>'VIEW' and "
         "table_schema='odd`name\\'-db'"},
        {GroupQuery(style, KindProcedureGroup, odd),
         "select ROUTINE_NAME from information_schema.ROUTINES where routine_schema = "
         "'odd`name\\'-db' and ROUTINE_TYPE='PROCEDURE'"},
        {GroupQuery(style, KindFunctionGroup, "a\\b"),
         "select ROUTINE_NAME from information_schema.ROUTINES where routine_schema = "
         "'a\\\\b' and ROUTINE_TYPE='FUNCTION'"},
        {GroupQuery(style, KindViewGroup, odd),
         "select table_name from information_schema.tables where table_type='VIEW' and "
         "table_schema='odd`name\\'-db'"},
        {GroupQuery(style, KindTable, odd), ""},
        {RoutineParamQuery(style, "mysql.proc", odd, "it's;proc", false),
         "select param_list from mysql.proc where db='odd`name\\'-db' and name='it\\'s;proc' and "
         "type='PROCEDURE'"},
        {RoutineParamQuery(style, "mysql.proc", "d", "f", true),
         "select param_list from mysql.proc where db='d' and name='f' and type='FUNCTION'"},
        {ShowCreateRoutineStatement(odd, "it's`p", 0), "show create procedure `odd``name'-db`.`it's``p`"},
        {ShowCreateRoutineStatement("d", "f", 1), "show create function `d`.`f`"},
        {ShowCreateViewStatement("d", "v'iew"), "show create view `d`.`v'iew`"},
        {LikePatternOf("50%_off\\x"), "50\\%\\_off\\\\x"},
        {TableCommandStatement(style, ID_SCHEMA_TABLE_PROPERTY, "d", "50%_off", &asText),
         "SHOW TABLE STATUS FROM `d` LIKE '50\\\\%\\\\_off'"},
        {TableCommandStatement(style, ID_SCHEMA_SERVER_CLOSE, odd, "t", &asText), ""},
        {ServerNodeLabel("localhost", "5.0.51a"), "localhost (MySQL 5.0.51a)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

// Hostile names on a session with NO_BACKSLASH_ESCAPES: the catalogue
// queries match that name only, never every database.
TEST(SchemaStatements, HostileNamesStayNamesUnderNoBackslashEscapes)
{
    MYSQL* handle = ConnectTestHandle();
    ASSERT_NE(handle, nullptr);
    ExecSql(handle, "set session sql_mode = 'NO_BACKSLASH_ESCAPES'");
    const wxString odd = wxString::FromUTF8(TestServerParams().oddDb);
    // The odd database's tables, named by its schema's own row.
    const std::string oddTables =
        QueryValue(handle, "select count(*) from information_schema.TABLES t join information_schema.SCHEMATA s "
                           "on t.table_schema = s.schema_name where t.table_type<>'VIEW' and "
                           "s.schema_name like 'odd%name%db'");
    ASSERT_NE(oddTables, "0");
    struct Case {
        wxString name;
        std::string tables;
    };
    const Case cases[] = {
        {"' or 1=1 -- ", "0"},
        {"\\' or 1=1 -- ", "0"},
        {"x\\", "0"},
        {odd, oddTables},
    };
    for (const Case& c : cases) {
        const std::string tables = ToServerBytes(TableListQuery(SessionLiteralStyle(handle), c.name));
        EXPECT_EQ(QueryValue(handle, "select count(*) from (" + tables + ") as listed"), c.tables) << tables;
        const std::string routines = ToServerBytes(GroupQuery(SessionLiteralStyle(handle), KindProcedureGroup, c.name));
        EXPECT_EQ(QueryValue(handle, "select count(*) from (" + routines + ") as listed"),
                  QueryValue(handle, "select count(*) from information_schema.ROUTINES where routine_schema = '" +
                                         std::string(c.name == odd ? "odd`name''-db" : "none") +
                                         "' and ROUTINE_TYPE='PROCEDURE'"))
            << routines;
    }
    bool asText = false;
    EXPECT_EQ(TableCommandStatement(SessionLiteralStyle(handle), ID_SCHEMA_TABLE_PROPERTY, odd, "' or 1=1 -- ", &asText),
              "SHOW TABLE STATUS FROM `odd``name'-db` LIKE ''' or 1=1 -- '");
    CloseHandle(handle);
}

TEST(SchemaStatements, ParameterListsSplitAtEveryComma)
{
    struct Case {
        wxString list;
        std::vector<wxString> pieces;
    };
    const Case cases[] = {
        {"", {}},
        {"IN a INT", {"IN a INT"}},
        {"IN first_day DATE, IN last_day DATE", {"IN first_day DATE", "IN last_day DATE"}},
        // White space at a piece's end stays; an empty piece between two commas too.
        {"  a INT ,\n\tb INT", {"a INT ", "b INT"}},
        {"a INT,,b INT", {"a INT", "", "b INT"}},
        {"a INT,", {"a INT"}},
        // A comma of the type's own or inside quotes does not end a parameter.
        {"IN p DECIMAL(10,2), OUT e ENUM('a,b','c'), s SET(\"x,y\")",
         {"IN p DECIMAL(10,2)", "OUT e ENUM('a,b','c')", "s SET(\"x,y\")"}},
        // Escaped quotes and comments, as the server reads them.
        {"e ENUM('it\\',s', 'b') /* one, */, n INT -- two, three\n, m INT",
         {"e ENUM('it\\',s', 'b') /* one, */", "n INT -- two, three\n", "m INT"}},
    };
    for (const Case& c : cases) {
        const wxArrayString pieces = SplitParamList(c.list);
        EXPECT_EQ(std::vector<wxString>(pieces.begin(), pieces.end()), c.pieces) << c.list;
    }
}

TEST(SchemaStatements, DeclarationsAndDefinitionCells)
{
    EXPECT_EQ(ParamDeclaration("IN", "first_day", "date", false), "IN first_day date");
    EXPECT_EQ(ParamDeclaration("INOUT", "n", "int(11)", false), "INOUT n int(11)");
    // With the last argument true the mode is left out, even though "IN" is passed.
    EXPECT_EQ(ParamDeclaration("IN", "customer", "int(11)", true), "customer int(11)");

    struct Case {
        double version;
        int routineCell;
        int viewCell;
    };
    // Below 5.0 the answer is -1, 5.0 has its own pair of cells, and everything tried from 5.1 up
    // shares one pair.
    const Case cases[] = {
        {4.1, -1, -1}, {5.0, 5, 3}, {5.1, 8, 5}, {5.5, 8, 5}, {10.11, 8, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoutineDefinitionCell(c.version), c.routineCell) << c.version;
        EXPECT_EQ(ViewDefinitionCell(c.version), c.viewCell) << c.version;
    }
}
