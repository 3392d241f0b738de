#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "db/active_conv.h"
#include "db/connect_server.h"
#include "db/sql_quote.h"
#include "tests/support/test_server.h"
#include "tests/support/wx_print.h"

namespace {

// Restores the system converter after a test that switched it.
class ConvTest : public testing::Test {
protected:
    void TearDown() override { SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_SYSTEM)); }
};

TEST_F(ConvTest, ConvertsThroughTheActiveConverter)
{
    const wxString chinese = wxString::FromUTF8("张伟");
    EXPECT_EQ(ToServerBytes(chinese), "\xe5\xbc\xa0\xe4\xbc\x9f");
    EXPECT_EQ(FromServerBytes("\xe5\xbc\xa0\xe4\xbc\x9f"), chinese);

    SetActiveConv(std::make_unique<wxCSConv>("GBK"));
    EXPECT_EQ(ToServerBytes(chinese), "\xd5\xc5\xce\xb0");
    EXPECT_EQ(FromServerBytes("\xd5\xc5\xce\xb0"), chinese);

    // A converter keeps converting as it did for whoever holds it.
    std::shared_ptr<const wxMBConv> gbk = ActiveConvShared();
    SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_UTF8));
    EXPECT_EQ(FromServerBytes("\xd5\xc5\xce\xb0", *gbk), chinese);
    EXPECT_EQ(ToServerBytes(chinese), "\xe5\xbc\xa0\xe4\xbc\x9f");
}

TEST_F(ConvTest, UnconvertibleTextBecomesEmpty)
{
    SetActiveConv(std::make_unique<wxCSConv>("GBK"));
    EXPECT_EQ(ToServerBytes(wxString::FromUTF8("select '\xf0\x9f\x98\x80'")), "");
    SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_UTF8));
    EXPECT_EQ(FromServerBytes("\xff\xfe broken"), "");
    EXPECT_EQ(FromServerBytes(nullptr), "");
}

TEST(QuoteIdentifier, DoublesBackquotes)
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
            const wxString literal = QuoteStringLiteral(handle, wxString::FromUTF8(value));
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
    const wxString literal = QuoteStringLiteral(handle, value);
    EXPECT_EQ(QueryValue(handle, "select " + ToServerBytes(literal) + " as v"),
              std::string(ToServerBytes(value)));
    SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_SYSTEM));
    CloseHandle(handle);
}

}  // namespace
