// The SQL lexer against the server: one table of texts, each with the tokens
// the lexer must find and what the test server answers when it runs the
// text. The same text rebuilt from the tokens (comments dropped, executable
// comments unwrapped as the server's version decides, every blank replaced by
// an empty comment) must get the same answer: what the server reads as a
// comment, a string or a statement's end, the lexer reads so too.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/connect_server.h"
#include "db/query_batch.h"
#include "db/sql_lexer.h"
#include "db/sql_statement_class.h"
#include "tests/support/test_server.h"

namespace {

using namespace std::string_literals;

// The tokens as text: strings and names in {}, comments in {}, executable
// comments as <start:version> ... <*/>, delimiters in []; an unclosed token
// ends in "…".
std::string Render(const std::string& text, const std::vector<SqlToken>& tokens)
{
    std::string out;
    for (const SqlToken& token : tokens) {
        const std::string bytes = text.substr(token.begin, token.Length());
        const std::string open = token.closed ? "" : "…";
        switch (token.kind) {
        case SqlTokenKind::String:
        case SqlTokenKind::QuotedName:
        case SqlTokenKind::Comment:
            out += "{" + bytes + open + "}";
            break;
        case SqlTokenKind::ExecutableStart:
            out += "<" + bytes + ":" + std::to_string(token.version) + ">";
            break;
        case SqlTokenKind::ExecutableEnd:
            out += "<" + bytes + ">";
            break;
        case SqlTokenKind::Delimiter:
            out += "[" + bytes + "]";
            break;
        default:
            out += bytes;
        }
    }
    return out;
}

// Whether the server runs an executable comment of this version.
bool Runs(const SqlToken& start, unsigned long serverVersion)
{
    if (start.version == 0)
        return true;
    // The server skips MySQL 5.7's and 8.0's versions unless marked MariaDB's.
    return start.version <= serverVersion &&
           (start.mariadbOnly || start.version < 50700 || start.version > 99999);
}

std::string Rebuilt(const std::string& text, const std::vector<SqlToken>& tokens, unsigned long serverVersion)
{
    std::string out;
    bool skipping = false;
    // Blanks after the last statement are none, a comment would be one.
    std::size_t last = tokens.size();
    while (last > 0 && tokens[last - 1].kind == SqlTokenKind::Space)
        --last;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const SqlToken& token = tokens[k];
        if (k >= last) {
            out += text.substr(token.begin, token.Length());
            continue;
        }
        if (skipping) {
            skipping = token.kind != SqlTokenKind::ExecutableEnd && token.kind != SqlTokenKind::Delimiter;
            if (token.kind == SqlTokenKind::Delimiter)
                out += ";";
            continue;
        }
        switch (token.kind) {
        case SqlTokenKind::Space:
            out += "/**/";
            break;
        case SqlTokenKind::Comment:
            out += token.closed ? " " : text.substr(token.begin, token.Length());
            break;
        case SqlTokenKind::ExecutableStart:
            out += " ";
            skipping = !Runs(token, serverVersion);
            break;
        case SqlTokenKind::ExecutableEnd:
            out += " ";
            break;
        default:
            out += text.substr(token.begin, token.Length());
        }
    }
    return out;
}

// The server's answer: per result its first row ("a,b"), "ok" for a result
// without rows, "E" and the number for an error; results joined by "|".
std::string Outcome(MYSQL* handle, const std::string& sql)
{
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    std::string out;
    int lastError = 0;
    for (const ResultNode* node = batch->head; node; node = node->next) {
        if (!out.empty())
            out += "|";
        if (node->kind == ResultError) {
            out += "E" + std::to_string(node->errorNo);
            lastError = node->errorNo;
        } else if (node->kind == ResultRowSet && node->rows > 0) {
            for (int c = 0; c < node->cols; ++c) {
                const char* cell = node->Cell(static_cast<std::size_t>(node->cols + c));
                out += (c ? "," : "") + std::string(cell ? cell : "NULL");
            }
        } else {
            out += "ok";
        }
    }
    // An error of a later statement is the handle's.
    std::unique_ptr<ResultNode, void (*)(ResultNode*)> status(MakeStatusNode(handle, nullptr), FreeNode);
    if (status->kind == ResultError && status->errorNo != lastError)
        out += (out.empty() ? "E" : "|E") + std::to_string(status->errorNo);
    return out;
}

unsigned long ServerVersionNumber(MYSQL* handle)
{
    const std::string text = QueryValue(handle, "select @@version");
    unsigned long parts[3] = {0, 0, 0};
    std::size_t part = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            parts[part] = parts[part] * 10 + static_cast<unsigned long>(c - '0');
        else if (c == '.' && part < 2)
            ++part;
        else
            break;
    }
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

struct LexCase {
    std::string text;
    std::string tokens;   // as Render shows them
    std::string answer;   // as Outcome shows it; "" to leave the server out
    bool noBackslashEscapes = false;
    bool rebuild = true;
    // The session's character set, which the text's bytes are in.
    std::string charset = "utf8mb4";
};

const LexCase lexCases[] = {
    {"select 1; select 2;", "select 1[;] select 2[;]", "1|2"},
    {"select 1;\nselect 2  \n\n", "select 1[;]\nselect 2  \n\n", "1|2"},
    {"select 'a;b', \"c;d\", 1 as `e;f`; select 2", "select {'a;b'}, {\"c;d\"}, 1 as {`e;f`}[;] select 2",
     "a;b,c;d,1|2"},
    // Backslash escapes; doubled quotes; none of either in backquotes but doubling.
    {"select 'it\\';s', \"say \\\";\"; select 2", "select {'it\\';s'}, {\"say \\\";\"}[;] select 2",
     "it';s,say \";|2"},
    {"select 'a\\\\'; select 2", "select {'a\\\\'}[;] select 2", "a\\|2"},
    {"select 'it'';s', \"a\"\";b\", 1 as `c``;d`; select 2",
     "select {'it'';s'}, {\"a\"\";b\"}, 1 as {`c``;d`}[;] select 2", "it';s,a\";b,1|2"},
    {"select 1 as `a\\`; select 2", "select 1 as {`a\\`}[;] select 2", "1|2"},
    {"select 'a\\'; select 2", "select {'a\\'}[;] select 2", "a\\|2", true},
    {"select 'a\\''b'", "select {'a\\''b'}", "a\\'b", true},
    // Comments: "--" needs a blank or a control character after it.
    {"select 1 -- a;b\n, 2; select 3", "select 1 {-- a;b}\n, 2[;] select 3", "1,2|3"},
    {"select 1 # a;b\n; select 2", "select 1 {# a;b}\n[;] select 2", "1|2"},
    {"select 1#x\n+1", "select 1{#x}\n+1", "2"},
    {"select /* a;\nb; */ 1; select 2", "select {/* a;\nb; */} 1[;] select 2", "1|2"},
    {"select 1--2; select 3", "select 1--2[;] select 3", "3|3"},
    {"select 1 --select\n, 2", "select 1 --select\n, 2", "E1064"},
    {"select 1 --", "select 1 {--}", "1"},
    {"select 1 --\t2", "select 1 {--\t2}", "1"},
    {"select 1 --\x01" "2", "select 1 {--\x01" "2}", "1"},
    {"select 1 --\r\n+1", "select 1 {--\r}\n+1", "2"},
    {"select 1/**/+1", "select 1{/**/}+1", "2"},
    {"select 1/*/+1*/+1", "select 1{/*/+1*/}+1", "2"},
    {"select 1/***/+1", "select 1{/***/}+1", "2"},
    {"select 1 # x */\n+1", "select 1 {# x */}\n+1", "2"},
    {"select '--', '#', '/*', \"*/\"", "select {'--'}, {'#'}, {'/*'}, {\"*/\"}", "--,#,/*,*/"},
    {"-- head\nselect 1;\n\n# two\n/* 2 */ select 2;", "{-- head}\nselect 1[;]\n\n{# two}\n{/* 2 */} select 2[;]",
     "1|2"},
    {"-- IDENTIFIED BY 'x'\nSELECT 'y'", "{-- IDENTIFIED BY 'x'}\nSELECT {'y'}", "y"},
    {"/*Main table*/select 1", "{/*Main table*/}select 1", "1"},
    {"select 1; -- one\nselect 2; /* two\n */ select 3;", "select 1[;] {-- one}\nselect 2[;] {/* two\n */} select 3[;]",
     "1|2|3"},
    // Executable comments: code, run as the version says.
    {"select 1 /*! + 1 */", "select 1 </*!:0> + 1 <*/>", "2"},
    {"select 2 /*!50000 + 2 */", "select 2 </*!50000:50000> + 2 <*/>", "4"},
    {"select 3 /*M!100000 + 3 */", "select 3 </*M!100000:100000> + 3 <*/>", "6"},
    {"select 4 /*!99999 + 4 */", "select 4 </*!99999:99999> + 4 <*/>", "4"},
    {"select 5 /*!100000 + 5*/", "select 5 </*!100000:100000> + 5<*/>", "10"},
    {"select 1 + /*!1234*/", "select 1 + </*!:0>1234<*/>", "1235"},
    {"select 1 /*! + length('*/') */", "select 1 </*!:0> + length({'*/'}) <*/>", "3"},
    {"select 1 /*!40101 , 2 */; /*M!100616 select 3 */", "select 1 </*!40101:40101> , 2 <*/>[;] </*M!100616:100616> select 3 <*/>",
     "1,2|3"},
    // A ';' inside one ends no statement (unwrapped it would: not rebuilt).
    {"select 1 /*! , 2; select 3 */", "select 1 </*!:0> , 2; select 3 <*/>", "E1064", false, false},
    {"select 1; /*! select 2 */; select 3", "select 1[;] </*!:0> select 2 <*/>[;] select 3", "1|2|3"},
    {"/*M! select 1 */", "</*M!:0> select 1 <*/>", "1"},
    {"/*!40101 SET @OLD=@@SQL_MODE */;\n/*M!100616 SET NOTE_VERBOSITY=0 */;\n",
     "</*!40101:40101> SET @OLD=@@SQL_MODE <*/>[;]\n</*M!100616:100616> SET NOTE_VERBOSITY=0 <*/>[;]\n", "ok|ok"},
    {"(select 1) union (select 2)", "(select 1) union (select 2)", "1"},
    {"# note\n\tSelect 1", "{# note}\n\tSelect 1", "1"},
    {"  \n-- nothing; here\n/* nor; here */\n# nor;\n", "  \n{-- nothing; here}\n{/* nor; here */}\n{# nor;}\n",
     "ok"},
    // Unclosed quotes and comments run to the end.
    {"select 'a; select 2", "select {'a; select 2…}", "E1064"},
    {"select 1 as `a; select 2", "select 1 as {`a; select 2…}", "E1064"},
    {"select 1 /* a; select 2", "select 1 {/* a; select 2…}", "E1064"},
    // Empty statements and statements of comments alone.
    {"select 1;;  ; select 2", "select 1[;][;]  [;] select 2", "1|E1064"},
    {"select 1; /* c */ ;\n-- end", "select 1[;] {/* c */} [;]\n{-- end}", "1|E1064"},
    {"select 1; /* c */", "select 1[;] {/* c */}", "1|ok"},
    // Bytes: other scripts, line ends, introducers, binary strings.
    {"select 'ü;ö' as ñ; select '日本;語' ;", "select {'ü;ö'} as ñ[;] select {'日本;語'} [;]", "ü;ö|日本;語"},
    {"select 1;\r\n\r\nselect 2;\r\n", "select 1[;]\r\n\r\nselect 2[;]\r\n", "1|2"},
    {"select _utf8mb4'a', _binary'b', N'c', x'41', b'1000010'",
     "select _utf8mb4{'a'}, _binary{'b'}, N{'c'}, x{'41'}, b{'1000010'}", "a,b,c,A,B"},
    {"select hex(_binary '\xff\\'\\\\\x80;')", "select hex(_binary {'\xff\\'\\\\\x80;'})", "FF275C803B"},
    {"select 1 -- a;b", "select 1 {-- a;b}", "1"},
    {" \n\t\n", " \n\t\n", ""},
    {"", "", ""},
    // Character sets whose characters may end in an ASCII byte: such a
    // character is read whole, its last byte is no backslash or backquote.
    // A lead byte not followed by a trailing byte of the set is one byte.
    {"select hex('\x81\x5c'), 2; select 3", "select hex({'\x81\x5c'}), 2[;] select 3", "815C,2|3", false, true, "gbk"},
    {"select 1 as `\x81\x60`; select 2", "select 1 as {`\x81\x60`}[;] select 2", "1|2", false, true, "gbk"},
    {"select 1 as \xd5\x60; select 2", "select 1 as \xd5\x60[;] select 2", "1|2", false, true, "gbk"},
    {"select hex('\x81'), 2", "select hex({'\x81'}), 2", "81,2", false, true, "gbk"},
    {"select hex('\xb3\x5c'), 2; select 3", "select hex({'\xb3\x5c'}), 2[;] select 3", "B35C,2|3", false, true, "big5"},
    {"select hex('\x81\\''), 2", "select hex({'\x81\\''}), 2", "8127,2", false, true, "big5"},
    {"select hex('\x95\x5c'), 2; select 3", "select hex({'\x95\x5c'}), 2[;] select 3", "955C,2|3", false, true, "sjis"},
    {"select hex('\x95'''), 2", "select hex({'\x95'''}), 2", "9527,2", false, true, "sjis"},
    {"select hex('\x83\x5c'), 2; select 3", "select hex({'\x83\x5c'}), 2[;] select 3", "835C,2|3", false, true, "cp932"},
    {"select hex('\xb1\\''), 2", "select hex({'\xb1\\''}), 2", "B127,2", false, true, "cp932"},
    {"select hex('\x81\x30\x81\x30\x81\x5c'), 2; select 3",
     "select hex({'\x81\x30\x81\x30\x81\x5c'}), 2[;] select 3", "81308130815C,2|3", false, true, "gb18030"},
    {"select '\x81", "select {'\x81…}", "E1064", false, true, "gbk"},
    // Bytes the server cannot be sent as a C string.
    {"insert into b values (_binary '\x00\xff\\'\\\\\x80;');\n"s,
     "insert into b values (_binary {'\x00\xff\\'\\\\\x80;'})[;]\n"s, ""},
};

std::vector<SqlToken> LexInPieces(const std::string& text, std::size_t piece, const SqlLexOptions& options)
{
    SqlLexer lexer(options);
    std::vector<SqlToken> tokens;
    for (std::size_t size = std::min(piece, text.size());; size = std::min(size + piece, text.size())) {
        lexer.Lex(text.data(), size, false, tokens);
        if (size == text.size())
            break;
    }
    lexer.Lex(text.data(), text.size(), true, tokens);
    return tokens;
}

TEST(SqlLexer, TokensAsTheServerReadsThem)
{
    MYSQL* handle = ConnectTestHandle();
    ASSERT_NE(handle, nullptr);
    ExecSql(handle, "SET NAMES utf8mb4");
    const unsigned long version = ServerVersionNumber(handle);
    ASSERT_GT(version, 100000u);
    for (const LexCase& c : lexCases) {
        SCOPED_TRACE(c.text);
        SqlLexOptions options;
        options.backslashEscapes = !c.noBackslashEscapes;
        options.charset = c.charset;
        const std::vector<SqlToken> tokens = LexSql(c.text, options);
        EXPECT_EQ(Render(c.text, tokens), c.tokens);
        // Every token in order, nothing left out.
        std::size_t at = 0;
        for (const SqlToken& token : tokens) {
            EXPECT_EQ(token.begin, at);
            at = token.end;
        }
        EXPECT_EQ(at, c.text.size());
        // The same tokens whatever the pieces the text comes in.
        for (std::size_t piece : {1, 2, 3, 7}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(Render(c.text, LexInPieces(c.text, piece, options)), c.tokens);
        }
        if (c.answer.empty())
            continue;
        ExecSql(handle, c.noBackslashEscapes ? "SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'"
                                             : "SET SESSION sql_mode = DEFAULT");
        // gb18030 is newer than some servers: its cases are checked against
        // the quoting module's rules above only.
        BatchPtr named(RunBatch(handle, ("SET NAMES " + c.charset).c_str()));
        if (named->head && named->head->kind == ResultError) {
            EXPECT_EQ(named->head->errorNo, 1115) << c.charset;
            continue;
        }
        EXPECT_EQ(Outcome(handle, c.text), c.answer);
        if (!c.rebuild)
            continue;
        const std::string rebuilt = Rebuilt(c.text, tokens, version);
        EXPECT_EQ(Outcome(handle, rebuilt), c.answer) << rebuilt;
    }
    CloseHandle(handle);
}

TEST(SqlLexer, ADelimiterOfTheClientsOwn)
{
    struct Case {
        std::string delimiter;
        std::string text;
        std::string tokens;
    };
    const Case cases[] = {
        {"$$", "begin set a = 1; end$$ select 2$$", "begin set a = 1; end[$$] select 2[$$]"},
        {";;", "select 1;\nend ;;\n", "select 1;\nend [;;]\n"},
        {"//", "select 1//select 2 /* x */ //", "select 1[//]select 2 {/* x */} [//]"},
        {"", "select 1; select 2", "select 1; select 2"},
    };
    for (const Case& c : cases) {
        SqlLexOptions options;
        options.delimiter = c.delimiter;
        EXPECT_EQ(Render(c.text, LexSql(c.text, options)), c.tokens) << c.text;
        for (std::size_t piece : {1, 2})
            EXPECT_EQ(Render(c.text, LexInPieces(c.text, piece, options)), c.tokens) << c.text;
    }
}

// A whole text is read a slice at a time: tokens longer than a slice, and
// escapes and doubled quotes across its edges, come out whole.
TEST(SqlLexer, LongTextsComeOutWhole)
{
    std::string escapes;
    for (int i = 0; i < 100000; ++i)
        escapes += i % 2 ? "\\'" : "''";
    const std::string blanks(200000, ' ');
    const std::string text = "select '" + escapes + "'" + blanks + "/*" + blanks + "*/; select 2";
    EXPECT_EQ(Render(text, LexSql(text)),
              "select {'" + escapes + "'}" + blanks + "{/*" + blanks + "*/}[;] select 2");
}

TEST(SqlStatementClass, WritesAndUpdatesOfEveryRow)
{
    struct Case {
        const char* sql;
        const char* keyword;
        bool writes;
        bool withoutWhere;
    };
    const Case cases[] = {
        {"select 1", "SELECT", false, false},
        {"  (select 1) union (select 2)", "SELECT", false, false},
        {"-- note\n/* c */ SELECT * from t", "SELECT", false, false},
        {"select * from t into outfile '/tmp/x'", "SELECT", true, false},
        {"select a into @v from t", "SELECT", false, false},
        {"with x as (select 1) select * from x", "SELECT", false, false},
        {"with x as (select 1) delete from t", "DELETE", true, true},
        {"show tables", "SHOW", false, false},
        {"desc t", "DESC", false, false},
        {"explain update t set a = 1", "EXPLAIN", false, false},
        {"analyze format=json update t set a = 1", "ANALYZE", true, true},
        {"analyze select 1", "ANALYZE", false, false},
        {"analyze table t", "ANALYZE", true, false},
        {"set names utf8mb4", "SET", false, false},
        {"set @@global.max_connections = 10", "SET", true, false},
        {"update t set a = 1", "UPDATE", true, true},
        {"UPDATE t SET a = (select b from u where u.id = 1)", "UPDATE", true, true},
        {"update t set a = 1 where id = 2", "UPDATE", true, false},
        {"delete from t", "DELETE", true, true},
        {"delete from t -- where id = 1", "DELETE", true, true},
        {"delete from t /*! where id = 1 */", "DELETE", true, false},
        {"insert into t select * from u", "INSERT", true, false},
        {"/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE */", "SET", false, false},
        {"/*! delete from t */ select 1", "DELETE", true, true},
        {"drop table t", "DROP", true, false},
        {"call p()", "CALL", true, false},
        {"--select\nupdate t set a = 1", "", true, false},
        {"", "", false, false},
        {"-- only a comment", "", false, false},
    };
    for (const Case& c : cases) {
        const SqlStatementClass got = ClassifyStatement(c.sql);
        EXPECT_EQ(got.keyword, c.keyword) << c.sql;
        EXPECT_EQ(got.writes, c.writes) << c.sql;
        EXPECT_EQ(got.withoutWhere, c.withoutWhere) << c.sql;
    }
    // Each statement of a text has its own class.
    const std::vector<SqlStatementClass> classes = ClassifyStatements("select 1; ; -- x\ndelete from t where a; update t set b = 2");
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_FALSE(classes[0].writes);
    EXPECT_FALSE(classes[1].withoutWhere);
    EXPECT_TRUE(classes[2].withoutWhere);
    EXPECT_FALSE(IsPlainSelectStatement("select 1; delete from t"));
}

}  // namespace
