// Statement splitting, the statement under a position and the failing
// statement of a run, as tables of texts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/statement_split.h"
#include "tests/support/wx_print.h"

namespace {

// The bytes of utf8 in [start, end), or a note when the span lies outside it.
std::string Bytes(const std::string& utf8, int start, int end)
{
    // Checked before substr, which throws when start lies past the end. The note never equals an
    // expected text, so a bad span fails the comparison and prints its numbers.
    if (start < 0 || end < start || end > static_cast<int>(utf8.size()))
        return "<span " + std::to_string(start) + "," + std::to_string(end) + ">";
    return utf8.substr(start, end - start);
}

wxString Wx(const std::string& utf8)
{
    // The length counts bytes, not characters, so it has to come from the string itself.
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

// A text with one '|' marking a position: the text without it, and the
// position in bytes.
struct Marked {
    std::string text;
    // Bytes, as the spans are: in "sélect 'ü'; sél|ect 'ö';" the bar is at 18, though only 15
    // characters precede it.
    int position;
};
Marked Mark(const std::string& marked)
{
    const size_t bar = marked.find('|');
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_NE(bar, std::string::npos) << marked;
    // What precedes the bar does not move when the bar is cut out, so its index is also the
    // position in the cleaned text.
    return Marked{marked.substr(0, bar) + marked.substr(bar + 1), static_cast<int>(bar)};
}

struct Piece {
    std::string text;  // the statement as shown, from start to end
    // False for a piece holding nothing but a semicolon or comments. Such a piece still takes a
    // place in the list.
    bool code = true;
};

// Spans are byte offsets into the whole text, with the semicolon inside and the blanks between
// statements outside. A comment after a semicolon on the same line belongs to neither neighbour:
// "select 1; -- one\nselect 2;" gives 0 to 9 and 17 to 26.
TEST(StatementSplit, TextsSplitAtSemicolonsOutsideQuotesAndComments)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<Piece> statements;
    };
    const Case cases[] = {
        {"two statements", "select 1; select 2;", {{"select 1;"}, {"select 2;"}}},
        {"last without ;", "select 1;\nselect 2  \n\n", {{"select 1;"}, {"select 2"}}},
        {"; in quotes", "select 'a;b'; select \"c;d\"; select `e;f`",
         {{"select 'a;b';"}, {"select \"c;d\";"}, {"select `e;f`"}}},
        {"backslash escapes", "select 'it\\';s', \"say \\\";\"; x",
         {{"select 'it\\';s', \"say \\\";\";"}, {"x"}}},
        {"escaped backslash closes", "select 'a\\\\'; x", {{"select 'a\\\\';"}, {"x"}}},
        {"doubled quotes", "select 'it'';s', \"a\"\";b\", `c``;d`; x",
         {{"select 'it'';s', \"a\"\";b\", `c``;d`;"}, {"x"}}},
        {"no escapes in backquotes", "select `a\\`; x", {{"select `a\\`;"}, {"x"}}},
        {"-- comment", "select 1 -- a;b\n, 2; x", {{"select 1 -- a;b\n, 2;"}, {"x"}}},
        {"# comment", "select 1 # a;b\n; x", {{"select 1 # a;b\n;"}, {"x"}}},
        {"block comment", "select /* a;\nb; */ 1; x", {{"select /* a;\nb; */ 1;"}, {"x"}}},
        {"--x is no comment", "select 1--2; x", {{"select 1--2;"}, {"x"}}},
        {"-- at the end", "select 1 --", {{"select 1 --"}}},
        {"unclosed quote", "select 'a; select 2", {{"select 'a; select 2"}}},
        {"unclosed comment", "select 1 /* a; select 2", {{"select 1 /* a; select 2"}}},
        {"non-ASCII", "sélect 'ü;ö' as ñ; select '日本;語' ;",
         {{"sélect 'ü;ö' as ñ;"}, {"select '日本;語' ;"}}},
        {"empty statements count", "select 1;;  ; select 2",
         {{"select 1;"}, {";", false}, {";", false}, {"select 2"}}},
        {"comments only", "select 1; /* c */ ;\n-- end", {{"select 1;"}, {";", false}, {"-- end", false}}},
        {"executable comment is code", "select 1; /*! select 2 */; x",
         {{"select 1;"}, {"/*! select 2 */;"}, {"x"}}},
        {"leading comments belong to the statement", "-- head\nselect 1;\n\n# two\n/* 2 */ select 2;",
         {{"-- head\nselect 1;"}, {"# two\n/* 2 */ select 2;"}}},
        {"comments after ; on its line trail", "select 1; -- one\nselect 2; /* two\n */ select 3;",
         {{"select 1;"}, {"select 2;"}, {"select 3;"}}},
        {"CRLF line ends", "select 1;\r\n\r\nselect 2;\r\n", {{"select 1;"}, {"select 2;"}}},
        {"blank text", " \n\t\n", {}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<SqlStatement> statements = SplitStatements(Wx(c.text));
        // Has to stop the test on a mismatch, as the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(statements.size(), c.statements.size());
        for (size_t i = 0; i < statements.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Bytes(c.text, statements[i].start, statements[i].end), c.statements[i].text);
            EXPECT_EQ(statements[i].hasCode, c.statements[i].code);
            // The server's text may begin before the shown statement, for instance at a trailing
            // comment of the statement before. Its line numbers count from there, so this start
            // may be earlier but not later.
            EXPECT_LE(statements[i].serverStart, statements[i].start);
        }
    }
}

// Position 9 in "select 1;|select 2;" is both the end of the first statement and the start of the
// second, and the second wins. With a blank after the semicolon the first one keeps it. A position
// in a gap goes to the statement before it, or to the first statement when none precedes; empty
// statements are passed over.
TEST(StatementSplit, ThePositionFindsItsStatement)
{
    struct Case {
        const char* marked;  // '|' is the position
        const char* statement;  // "" for none
    };
    const Case cases[] = {
        {"|select 1; select 2;", "select 1;"},
        {"select 1|; select 2;", "select 1;"},
        {"select 1;| select 2;", "select 1;"},
        {"select 1; |select 2;", "select 2;"},
        {"select 1;|select 2;", "select 2;"},
        {"select 1; select 2;|", "select 2;"},
        {"select 1;\n|\nselect 2;", "select 1;"},
        {"select 1;\n\n  |  \nselect 2;", "select 1;"},
        {"select 1;\n\n|select 2;", "select 2;"},
        {"select 1;\nselect 2;\n\n|", "select 2;"},
        {"\n|\n  select 1;\nselect 2;", "select 1;"},
        {"select 1; -- one|\nselect 2;", "select 1;"},
        {"select 1;\n-- two|\nselect 2;", "-- two\nselect 2;"},
        {"select 'a;|b'; select 2", "select 'a;b';"},
        {"select 1 /* ; | */ ; select 2", "select 1 /* ;  */ ;"},
        {"select 1;;|;select 2", "select 1;"},
        {"sélect 'ü'; sél|ect 'ö';", "sélect 'ö';"},
        {"sélect 'ü|'; sélect 'ö';", "sélect 'ü';"},
        {"-- only a comment|", ""},
        {"|", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked);
        const Marked m = Mark(c.marked);
        const StatementSpan span = StatementAtPosition(Wx(m.text), m.position);
        // An empty expectation means that no statement may be found, as in a text that is blank or
        // holds just a comment.
        if (*c.statement == '\0') {
            EXPECT_FALSE(span.IsValid());
            continue;
        }
        ASSERT_TRUE(span.IsValid());
        // Compared with the text without its bar, since that is what the span's offsets refer to.
        EXPECT_EQ(Bytes(m.text, span.start, span.end), c.statement);
    }
}

TEST(StatementSplit, ServerErrorLine)
{
    struct Case {
        const char* message;
        int line;
    };
    const Case cases[] = {
        {"You have an error in your SQL syntax; check the manual that corresponds to your MariaDB "
         "server version for the right syntax to use near 'z' at line 4",
         4},
        {"Error 1064: ... near 'from' at line 12\n", 12},
        {"... near 'at line 5' at line 2", 2},
        {"Unknown column 'x' in 'field list'", 0},
        {"Out of range value for column 'a' at row 1", 0},
        {"... near 'x' at line ", 0},
        {"... at line 99999999999", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ServerErrorLine(c.message), c.line);
    }
}

TEST(StatementSplit, TheFailingStatementOfARunIsFoundInThePage)
{
    // The page's text; what was sent is the part from the first '|' on (the
    // whole page when there is none).
    struct Case {
        const char* what;
        const char* page;
        // Serves as the zero-based index of the failing statement: after 1 result the second one
        // failed. Empty statements count too, so in "select 1;;select 2" index 1 is the lone
        // semicolon.
        int resultsBefore;
        // A text starting with a digit is just the line number, and the loop puts the syntax
        // message in front of it. Other texts are the whole message.
        const char* error;
        const char* statement;  // "" for none
        // Counted from 1 at the start of the statement as shown, which can differ from the
        // server's number; 0 when the message names no line.
        int line;
    };
    const char* syntax = "You have an error in your SQL syntax; ... near 'z' at line ";
    const Case cases[] = {
        {"second of three", "select 1;\nselect x;\nselect 3;", 1, "Unknown column 'x'", "select x;", 0},
        {"the first", "select x; select 2;", 0, "Unknown column 'x'", "select x;", 0},
        {"line 2 of a statement", "select 1;\nselect\n  x y z;\nselect 3;", 1, "2", "select\n  x y z;", 2},
        {"sent from an offset", "-- ñötes\nselect 1;\n|select 2;\nselect x y z;", 1, "1",
         "select x y z;", 1},
        {"leading comment lines count", "select 1;\n-- why\n\nselect\n x y z;", 1, "4",
         "-- why\n\nselect\n x y z;", 4},
        {"a trailing comment is not counted", "select 1; -- c\nselect\n x y z", 1, "3",
         "select\n x y z", 2},
        {"an empty statement", "select 1;;select 2", 1, "near ';select 2' at line 1", ";", 1},
        {"more results than statements", "select 1; select 2;", 2, "Unknown", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page = c.page;
        const size_t bar = page.find('|');
        // In bytes, so the two-byte letters of "ñötes" matter: that row is sent from offset 21.
        // Its failing statement starts at byte 10 of the sent text and at byte 31 of the page.
        const int offset = bar == std::string::npos ? 0 : static_cast<int>(bar);
        const std::string text = bar == std::string::npos ? page : page.substr(0, bar) + page.substr(bar + 1);
        const std::string sent = text.substr(offset);
        const wxString error = c.error[0] >= '0' && c.error[0] <= '9'
                                   ? wxString(syntax) + c.error
                                   : wxString(c.error);
        // Gets only the sent part, yet the span it returns is in page offsets. That is why the
        // check below cuts the statement out of the full text.
        const FailedStatement failed = LocateFailedStatement(Wx(sent), offset, c.resultsBefore, error);
        // With 2 results and 2 statements, index 2 is past the end and nothing may be marked as
        // failing.
        if (*c.statement == '\0') {
            EXPECT_FALSE(failed.IsValid());
            continue;
        }
        ASSERT_TRUE(failed.IsValid());
        EXPECT_EQ(Bytes(text, failed.span.start, failed.span.end), c.statement);
        EXPECT_EQ(failed.line, c.line);
        // The same statement by its index alone.
        const StatementSpan span = SentStatementSpan(Wx(sent), offset, c.resultsBefore);
        EXPECT_EQ(span.start, failed.span.start);
        EXPECT_EQ(span.end, failed.span.end);
    }
}

}  // namespace
