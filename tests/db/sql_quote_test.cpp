// The quoting module: its table of cases, and the literals of every
// multi-byte character set the server has, read back by the real server byte
// for byte in both modes.
#include <cctype>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mysql.h>

#include "db/active_conv.h"
#include "db/column_facts.h"
#include "db/connect_server.h"
#include "db/query_batch.h"
#include "db/sql_quote.h"
#include "tests/support/test_server.h"
#include "tests/support/wx_print.h"

namespace {

const LiteralStyle utf8{"utf8mb4", false};
const LiteralStyle noBackslash{"utf8mb4", true};
const LiteralStyle latin1{"latin1", false};
const LiteralStyle gbk{"gbk", false};
const LiteralStyle gbkNoBackslash{"gbk", true};
const LiteralStyle big5{"big5", false};
const LiteralStyle sjis{"sjis", false};
const LiteralStyle gb18030{"gb18030", false};

enum class Quoting { Literal, Identifier, Hex };

struct QuoteCase {
    const char* title;
    Quoting quoting;
    std::string bytes;
    LiteralStyle style;  // identifiers use its character set only
    std::string quoted;
};

void PrintTo(const QuoteCase& c, std::ostream* os)
{
    *os << c.title;
}

std::string Quote(const QuoteCase& c)
{
    switch (c.quoting) {
    case Quoting::Literal:
        return StringLiteral(c.bytes, c.style);
    case Quoting::Identifier:
        return QuoteIdentifierBytes(c.bytes, c.style.charset);
    case Quoting::Hex:
        return HexLiteral(c.bytes);
    }
    return std::string();
}

class QuoteTable : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTable, WritesTheBytesAsTheSessionReadsThem)
{
    EXPECT_EQ(Quote(GetParam()), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteTable,
    testing::Values(
        // String literals.
        QuoteCase{"plain", Quoting::Literal, "abc", utf8, "'abc'"},
        QuoteCase{"empty is not NULL", Quoting::Literal, "", utf8, "''"},
        QuoteCase{"quotes and backslash", Quoting::Literal, "a'b\"c\\d", utf8, "'a\\'b\\\"c\\\\d'"},
        QuoteCase{"control bytes", Quoting::Literal, std::string("a\0b\n\r\x1A", 6), utf8, "'a\\0b\\n\\r\\Z'"},
        QuoteCase{"controls and quotes", Quoting::Literal, std::string("a'b\"c\\d\0e\rf\x1a", 12), utf8,
                  "'a\\'b\\\"c\\\\d\\0e\\rf\\Z'"},
        QuoteCase{"UTF-8 passes whole", Quoting::Literal, "\xC3\xA9\xE8\xA1\xA8", utf8, "'\xC3\xA9\xE8\xA1\xA8'"},
        QuoteCase{"utf8 reads 0x5C as a backslash", Quoting::Literal, "\x81\x5C", utf8, "'\x81\\\\'"},
        QuoteCase{"a quote and a backslash of a field", Quoting::Literal, "it's \\ ok", utf8, "'it\\'s \\\\ ok'"},
        QuoteCase{"NO_BACKSLASH_ESCAPES doubles quotes only", Quoting::Literal, "a'b\\c\n", noBackslash,
                  "'a''b\\c\n'"},
        QuoteCase{"only quotes doubled", Quoting::Literal, "a'b\\c", noBackslash, "'a''b\\c'"},
        QuoteCase{"a field under NO_BACKSLASH_ESCAPES", Quoting::Literal, "it's \\ ok", noBackslash,
                  "'it''s \\ ok'"},
        // In GBK 0x81 0x5C and 0xBF 0x5C are characters: their second byte is no backslash.
        QuoteCase{"gbk trail byte 0x5C", Quoting::Literal, "\x81\x5C'", gbk, "'\x81\x5C\\''"},
        QuoteCase{"GBK character ending in 0x5C", Quoting::Literal, "\xbf\x5c'", gbk, "'\xbf\x5c\\''"},
        QuoteCase{"the same bytes in latin1", Quoting::Literal, "\xbf\x5c'", latin1, "'\xbf\\\\\\''"},
        // A lead byte before the backslash of an escape would swallow it: the
        // lead byte is escaped itself.
        QuoteCase{"gbk lone lead byte then quote", Quoting::Literal, "\x81'", gbk, "'\\\x81\\''"},
        QuoteCase{"gbk lone lead byte then line feed", Quoting::Literal, "\x81\n", gbk, "'\\\x81\\n'"},
        QuoteCase{"gbk lone lead byte at the end", Quoting::Literal, "a\x81", gbk, "'a\\\x81'"},
        QuoteCase{"gbk lone lead byte without backslash escapes", Quoting::Literal, "\x81'", gbkNoBackslash,
                  "'\x81'''"},
        QuoteCase{"sjis trail byte 0x5C", Quoting::Literal, "\x95\x5C", sjis, "'\x95\x5C'"},
        QuoteCase{"SJIS character ending in 0x5C", Quoting::Literal, "\x95\x5c", sjis, "'\x95\x5c'"},
        // 0x81 starts no big5 character (its lead bytes are 0xA1 to 0xF9).
        QuoteCase{"big5 0x81 is a byte of its own", Quoting::Literal, "\x81\\'", big5, "'\x81\\\\\\''"},
        QuoteCase{"big5 character ending in 0x5C", Quoting::Literal, "\xA4\x5C'", big5, "'\xA4\x5C\\''"},
        QuoteCase{"big5 lone lead byte then quote", Quoting::Literal, "\xF9'", big5, "'\\\xF9\\''"},
        QuoteCase{"gb18030 four-byte character", Quoting::Literal, "\x81\x30\x81\x30\\", gb18030,
                  "'\x81\x30\x81\x30\\\\'"},
        QuoteCase{"gb18030 lead byte before digits that make no character", Quoting::Literal, "\x81\x30'",
                  gb18030, "'\\\x81\x30\\''"},
        // Identifiers.
        QuoteCase{"identifier", Quoting::Identifier, "plain", utf8, "`plain`"},
        QuoteCase{"identifier backquote doubled", Quoting::Identifier, "d`b", utf8, "`d``b`"},
        QuoteCase{"identifier of quotes", Quoting::Identifier, "odd`name'-db", utf8, "`odd``name'-db`"},
        QuoteCase{"identifier of backquotes", Quoting::Identifier, "``", utf8, "``````"},
        QuoteCase{"empty identifier", Quoting::Identifier, "", utf8, "``"},
        QuoteCase{"identifier of SQL", Quoting::Identifier, "a;drop table x", utf8, "`a;drop table x`"},
        // In gbk 0x81 0x60 is a character, not a backquote.
        QuoteCase{"gbk character ending in 0x60", Quoting::Identifier, "\x81\x60", gbk, "`\x81\x60`"},
        QuoteCase{"utf8 reads 0x60 as a backquote", Quoting::Identifier, "\x81\x60", utf8, "`\x81```"},
        // A last byte that would take the closing backquote in.
        QuoteCase{"gbk name ending in a lead byte", Quoting::Identifier, "x\x81", gbk, "`x\x81``"},
        // Hexadecimal literals.
        QuoteCase{"hex digits", Quoting::Hex, std::string("\x00\x27\x5C\xFF", 4), utf8, "X'00275CFF'"},
        QuoteCase{"hex of no bytes", Quoting::Hex, "", utf8, "X''"}),
    [](const testing::TestParamInfo<QuoteCase>& info) {
        std::string name;
        for (char c : std::string(info.param.title))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(QuoteIdentifier, DoublesBackquotesOfTheText)
{
    struct Case {
        const char* name;
        const char* quoted;
    };
    const Case cases[] = {
        {"plain", "`plain`"},
        {"odd`name'-db", "`odd``name'-db`"},
        {"``", "``````"},
        {"", "``"},
        {"a;drop table x", "`a;drop table x`"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteIdentifier(wxString::FromUTF8(c.name)), wxString::FromUTF8(c.quoted));
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

// The values every character set is tried with: each high byte followed by
// a backslash, by a quote, by both, alone and at the end, and random strings
// of the bytes that matter (lead and trail bytes, digits, quotes, escapes).
std::vector<std::string> HardValues()
{
    std::vector<std::string> values;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char lead = static_cast<char>(b);
        values.push_back(std::string{lead, '\\'});
        values.push_back(std::string{lead, '\''});
        values.push_back(std::string{lead, '\\', '\''});
        values.push_back(std::string{'a', lead});
        values.push_back(std::string{lead, '\n', '"'});
    }
    const std::string alphabet = std::string("\\'\"`\n\r\x1A%_09aZ@~ ") + std::string(1, '\0');
    std::mt19937 random(20270103);
    std::uniform_int_distribution<int> length(1, 12);
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_int_distribution<int> high(0x80, 0xFF);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int i = 0; i < 400; ++i) {
        std::string value;
        for (int n = length(random); n > 0; --n)
            value += kind(random) == 0 ? alphabet[pick(random)] : static_cast<char>(high(random));
        values.push_back(value);
    }
    return values;
}

// The server's multi-byte character sets.
std::vector<std::string> MultiByteCharsets(MYSQL* handle)
{
    std::vector<std::string> names;
    BatchPtr batch(RunBatch(handle, "select character_set_name from information_schema.CHARACTER_SETS "
                                    "where maxlen > 1 order by 1"));
    const ResultNode* node = batch->head;
    if (!node || node->kind != ResultRowSet)
        return names;
    for (int row = 1; row <= node->rows; ++row)
        names.emplace_back(node->Cell(static_cast<std::size_t>(row)));
    return names;
}

// The first row of the one result of a statement sent whole (a literal may
// hold a zero byte); the error's text instead when it fails or gives another
// shape.
struct Answer {
    std::vector<std::string> cells;
    std::string error;
};

Answer Ask(MYSQL* handle, const std::string& sql)
{
    Answer answer;
    if (mysql_real_query(handle, sql.data(), sql.size()) != 0) {
        answer.error = mysql_error(handle);
        return answer;
    }
    MYSQL_RES* result = mysql_store_result(handle);
    if (!result) {
        answer.error = "no rows";
    } else if (MYSQL_ROW row = mysql_fetch_row(result)) {
        for (unsigned int c = 0; c < mysql_num_fields(result); ++c)
            answer.cells.emplace_back(row[c] ? row[c] : "<NULL>");
    }
    mysql_free_result(result);
    if (mysql_more_results(handle)) {
        answer.error = "more than one result";
        while (mysql_next_result(handle) == 0)
            mysql_free_result(mysql_store_result(handle));
    }
    return answer;
}

// The literal of each value read back by the server as its hexadecimal
// digits, many in one statement; a statement that fails is tried value by
// value to name the one that broke it.
void ExpectReadBack(MYSQL* handle, const std::vector<std::string>& values, const LiteralStyle& style)
{
    constexpr std::size_t perStatement = 200;
    for (std::size_t first = 0; first < values.size(); first += perStatement) {
        const std::size_t count = std::min(perStatement, values.size() - first);
        std::string sql = "select ";
        for (std::size_t i = 0; i < count; ++i)
            sql += (i ? ", hex(" : "hex(") + StringLiteral(values[first + i], style) + ")";
        const Answer answer = Ask(handle, sql);
        if (answer.error.empty() && answer.cells.size() == count) {
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(answer.cells[i], Hex(values[first + i])) << Hex(StringLiteral(values[first + i], style));
            continue;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::string literal = StringLiteral(values[first + i], style);
            const Answer one = Ask(handle, "select hex(" + literal + ")");
            EXPECT_TRUE(one.error.empty() && one.cells.size() == 1 && one.cells[0] == Hex(values[first + i]))
                << "value " << Hex(values[first + i]) << " as " << Hex(literal) << ": " << one.error;
        }
    }
}

TEST(StringLiteral, EveryMultiByteSetReadsBackTheBytesInBothModes)
{
    MYSQL* handle = ConnectTestHandle();
    ASSERT_NE(handle, nullptr);
    const std::vector<std::string> values = HardValues();
    int tried = 0;
    for (const std::string& charset : MultiByteCharsets(handle)) {
        SCOPED_TRACE(charset);
        BatchPtr named(RunBatch(handle, ("set names " + charset).c_str()));
        if (named->head->kind == ResultError) {
            // ucs2, utf16 and utf32 cannot be a client's set.
            EXPECT_EQ(named->head->errorNo, 1231) << named->head->text.value_or("");
            continue;
        }
        ++tried;
        // Known to the module: some byte starts a character of it.
        bool known = false;
        for (int b = 0x80; b <= 0xFF; ++b)
            known = known || IsLeadByte(charset, static_cast<unsigned char>(b));
        EXPECT_TRUE(known) << "the quoting does not know " << charset;
        for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
            SCOPED_TRACE(mode);
            ExecSql(handle, std::string("set session sql_mode = '") + mode + "'");
            // The style is what the client library heard of the session.
            const LiteralStyle style = SessionLiteralStyle(handle);
            EXPECT_TRUE(style.charset == charset || (charset == "utf8mb3" && style.charset == "utf8"))
                << style.charset;
            EXPECT_EQ(style.noBackslashEscapes, *mode != '\0');
            ExpectReadBack(handle, values, style);
            // The module reads its literals back as the server does.
            int misread = 0;
            for (const std::string& value : values)
                if (StringLiteralValue(StringLiteral(value, style), style) != value)
                    ++misread;
            EXPECT_EQ(misread, 0);
        }
    }
    EXPECT_GE(tried, 10);
    CloseHandle(handle);
}

// A name the set splits differently from ASCII, or one that ends in a byte
// that would take the closing backquote in, stays one name: the statement
// keeps its shape.
TEST(QuoteIdentifierBytes, NamesStayNamesInEveryMultiByteSet)
{
    MYSQL* handle = ConnectTestHandle();
    ASSERT_NE(handle, nullptr);
    for (const std::string& charset : MultiByteCharsets(handle)) {
        SCOPED_TRACE(charset);
        BatchPtr named(RunBatch(handle, ("set names " + charset).c_str()));
        if (named->head->kind == ResultError)
            continue;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char lead = static_cast<char>(b);
            for (const std::string& name : {std::string{lead, '`', 'x'}, std::string{'x', lead}}) {
                const std::string sql = "select 1 as " + QuoteIdentifierBytes(name, charset) + ", 2 as `second`";
                const Answer answer = Ask(handle, sql);
                // The server may refuse a name that is no text of the set (1300).
                if (answer.error.empty()) {
                    EXPECT_EQ(answer.cells, (std::vector<std::string>{"1", "2"})) << Hex(sql);
                } else {
                    EXPECT_EQ(mysql_errno(handle), 1300u) << Hex(sql) << ": " << answer.error;
                }
            }
        }
    }
    ExecSql(handle, "set names utf8mb4");
    CloseHandle(handle);
}

TEST(QuoteStringLiteral, SurvivesTheServerUnchangedInEitherMode)
{
    MYSQL* handle = ConnectTestHandle();
    ASSERT_NE(handle, nullptr);
    const char* values[] = {"it's", "back\\slash", "semi;colon' or '1'='1", "quote\"d", "张伟",
                            "line\nbreak", "", "\\' or 1=1 -- ", "' or 1=1 -- "};
    // Under NO_BACKSLASH_ESCAPES a backslash is an ordinary character: a
    // quote escaped with one would close the literal.
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        ExecSql(handle, std::string("set session sql_mode = '") + mode + "'");
        for (const char* value : values) {
            const wxString literal = QuoteStringLiteral(SessionLiteralStyle(handle), wxString::FromUTF8(value));
            EXPECT_TRUE(literal.StartsWith("'") && literal.EndsWith("'")) << literal;
            EXPECT_EQ(QueryValue(handle, "select " + ToServerBytes(literal) + " as v"), value)
                << mode << ": " << literal;
        }
    }
    CloseHandle(handle);
}

TEST(QuoteStringLiteral, AMultiByteCharacterEndingInABackslashByteStaysClosed)
{
    // In GBK the last byte of this character is 0x5C, a backslash.
    MYSQL* handle = ConnectTestHandle();
    ASSERT_NE(handle, nullptr);
    SetActiveConv(std::make_unique<wxCSConv>("GBK"), "GBK");
    ExecSql(handle, "set names gbk");
    const wxString value = wxString::FromUTF8("\xe4\xb9\x97' or '1'='1");
    const wxString literal = QuoteStringLiteral(SessionLiteralStyle(handle), value);
    EXPECT_EQ(QueryValue(handle, "select " + ToServerBytes(literal) + " as v"),
              std::string(ToServerBytes(value)));
    SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_SYSTEM));
    CloseHandle(handle);
}

}  // namespace
