// The SQL file splitter: statements and their first lines, whatever the
// pieces the file arrives in.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/sql_file_splitter.h"

namespace {

using namespace std::string_literals;

std::vector<SqlFileStatement> Split(const std::string& file, std::size_t piece,
                                    const std::string& charset = "utf8mb4", bool followSetNames = false)
{
    SqlFileSplitter splitter(charset, followSetNames);
    std::vector<SqlFileStatement> statements;
    for (std::size_t at = 0; at < file.size(); at += piece)
        splitter.Feed(file.data() + at, std::min(piece, file.size() - at), statements);
    splitter.Finish(statements);
    return statements;
}

struct SplitCase {
    const char* name;
    std::string file;
    std::vector<std::pair<std::string, long long>> statements;    // The set the file is in; whether its SET NAMES change that.
    std::string charset = "utf8mb4";
    bool followSetNames = false;
};

TEST(SqlFileSplitter, StatementsAndLinesInPiecesOfAnySize)
{
    const SplitCase cases[] = {
        {"plain", "select 1;\nselect 2;\n", {{"select 1", 1}, {"select 2", 2}}},
        {"no last delimiter", "select 1;\n\nselect 2\n\n", {{"select 1", 1}, {"select 2", 3}}},
        {"blank and comments only", "  \n-- nothing; here\n/* nor; here */\n# nor;\n", {}},
        {"semicolons in comments",
         "-- a; b\nselect 1 /* ; */ , 2 # ;\n;\n",
         {{"-- a; b\nselect 1 /* ; */ , 2 # ;", 2}}},
        {"quotes", "insert into t values ('a;b', \"c;d\", `e;f`, 'it''s;', 'x\\';y');select 3;",
         {{"insert into t values ('a;b', \"c;d\", `e;f`, 'it''s;', 'x\\';y')", 1}, {"select 3", 1}}},
        {"double dash without blank is SQL", "select 1--1;\nselect 2;", {{"select 1--1", 1}, {"select 2", 2}}},
        {"versioned comments are statements",
         "/*!40101 SET @OLD=@@SQL_MODE */;\n/*M!100616 SET NOTE_VERBOSITY=0 */;\n",
         {{"/*!40101 SET @OLD=@@SQL_MODE */", 1}, {"/*M!100616 SET NOTE_VERBOSITY=0 */", 2}}},
        {"delimiter blocks",
         "DELIMITER ;;\nCREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND ;;\nDELIMITER ;\nCALL p();\n",
         {{"CREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND", 2}, {"CALL p()", 8}}},
        {"delimiter in lower case and odd marks",
         "delimiter $$\ncreate trigger tr before insert on t for each row begin set new.a = 1; end$$\n"
         "  delimiter //\nselect 1//\ndelimiter ;\nselect 2;",
         {{"create trigger tr before insert on t for each row begin set new.a = 1; end", 2},
          {"select 1", 4},
          {"select 2", 6}}},
        {"a word that starts like delimiter", "delimiters_table;\nselect 1;",
         {{"delimiters_table", 1}, {"select 1", 2}}},
        {"binary bytes", "insert into b values (_binary '\x00\xff\\'\\\\\x80;');\n"s,
         {{"insert into b values (_binary '\x00\xff\\'\\\\\x80;')"s, 1}}},
        {"crlf lines", "select 1;\r\nselect\r\n 2;\r\n", {{"select 1", 1}, {"select\r\n 2", 2}}},
        {"a comment is no statement", "/*Main table*/;\n/*M*/ select 1;\n-- end;\n",
         {{"/*M*/ select 1", 2}}},
        {"a ';' in an executable comment ends nothing", "/*!40101 select 1; select 2 */;\n",
         {{"/*!40101 select 1; select 2 */", 1}}},
        {"DELIMITER alone is incomplete", "select 1;\nDELIMITER\nselect 2;\nDELIMITER",
         {{"select 1", 1}, {"!incomplete", 2}, {"select 2", 3}, {"!incomplete", 4}}},
        {"DELIMITER only between statements, at a line's start",
         "select 1 /* x */ delimiter ;;\nselect\ndelimiter ;;\n; /* c */ DELIMITER $$\nselect 2;",
         {{"select 1 /* x */ delimiter", 1}, {"select\ndelimiter", 2}, {"/* c */ DELIMITER $$\nselect 2", 4}}},
        {"DELIMITER at the end without a line end", "select 1;\n  DELIMITER $$", {{"select 1", 1}}},
        {"the command's line is no SQL", "DELIMITER ;; '\nselect 1 ;;\n", {{"select 1", 2}}},
        // A gbk character may end in a backslash byte, which then escapes nothing.
        {"gbk", "insert into t values ('\x81\x5c');\nselect 2;", {{"insert into t values ('\x81\x5c')", 1}, {"select 2", 2}},
         "gbk"},
        {"sjis quoted name", "select 1 as `\x95\x60`;\nselect 2;", {{"select 1 as `\x95\x60`", 1}, {"select 2", 2}},
         "sjis"},
        {"after SET NAMES", "/*!40101 SET NAMES gbk */;\ninsert into t values ('\x81\x5c');\nselect 2;",
         {{"/*!40101 SET NAMES gbk */", 1}, {"insert into t values ('\x81\x5c')", 2}, {"select 2", 3}}, "utf8mb4", true},
        {"SET CHARACTER SET and back",
         "SET CHARACTER SET 'big5';\nselect '\xb3\x5c';\nset names utf8mb4;\nselect '\xb3\\'';\nselect 2;",
         {{"SET CHARACTER SET 'big5'", 1}, {"select '\xb3\x5c'", 2}, {"set names utf8mb4", 3},
          {"select '\xb3\\''", 4}, {"select 2", 5}},
         "utf8mb4", true},
        {"SET NAMES is followed only when the bytes go as they are",
         "SET NAMES gbk;\nselect '\x81\\'';\nselect 2;", {{"SET NAMES gbk", 1}, {"select '\x81\\''", 2}, {"select 2", 3}}},
    };
    for (const SplitCase& c : cases) {
        for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(1) << 20}) {
            std::vector<std::pair<std::string, long long>> got;
            for (const SqlFileStatement& statement : Split(c.file, piece, c.charset, c.followSetNames)) {
                if (statement.problem.empty())
                    got.emplace_back(statement.text, statement.line);
                else
                    got.emplace_back(statement.problem.find("incomplete") != std::string::npos ? "!incomplete"
                                                                                            : statement.problem,
                                     statement.line);
            }
            EXPECT_EQ(got, c.statements) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(SqlFileSplitter, DelimiterCommand)
{
    std::string delimiter;
    EXPECT_TRUE(IsDelimiterCommand("DELIMITER ;;\n", &delimiter));
    EXPECT_EQ(delimiter, ";;");
    // The blanks and the CR LF after the mark must not become part of it.
    EXPECT_TRUE(IsDelimiterCommand("  delimiter   $$  \r\n", &delimiter));
    EXPECT_EQ(delimiter, "$$");
    // Without a mark there is no command; in the next check the word goes on past DELIMITER.
    EXPECT_FALSE(IsDelimiterCommand("DELIMITER\n", &delimiter));
    EXPECT_FALSE(IsDelimiterCommand("DELIMITERS ;\n", &delimiter));
    EXPECT_FALSE(IsDelimiterCommand("select 1\n", &delimiter));
}

// Every byte is looked at a bounded number of times, whatever the pieces and
// whatever one line holds: a line of a million blanks (or of a DELIMITER
// command padded so) is no slower per byte than any other.
TEST(SqlFileSplitter, LongLinesAreReadOnce)
{
    const std::string blanks(1000000, ' ');
    std::string escapes;
    for (int i = 0; i < 100000; ++i)
        escapes += "\\'";
    struct Case {
        std::string file;
        std::vector<std::pair<std::string, long long>> statements;
    };
    const Case cases[] = {
        {blanks + "SELECT 1;\n", {{"SELECT 1", 1}}},
        {"DELIMITER" + blanks + "$$\nSELECT 1$$", {{"SELECT 1", 2}}},
        {"SELECT '" + blanks + "';", {{"SELECT '" + blanks + "'", 1}}},
        {"/*" + blanks + "*/ SELECT 1;", {{"/*" + blanks + "*/ SELECT 1", 1}}},
        {"SELECT '" + escapes + "';\nSELECT 2;", {{"SELECT '" + escapes + "'", 1}, {"SELECT 2", 2}}},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t(1), std::size_t(1) << 20}) {
            std::vector<std::pair<std::string, long long>> got;
            for (const SqlFileStatement& statement : Split(c.file, piece))
                got.emplace_back(statement.text, statement.line);
            EXPECT_EQ(got, c.statements) << c.file.substr(0, 20) << ", pieces of " << piece;
        }
    }
}

}  // namespace
