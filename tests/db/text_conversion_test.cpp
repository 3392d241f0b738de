#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "db/active_conv.h"
#include "db/connect_server.h"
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
    // The shared pointer taken above keeps the GBK converter alive after this replaces it as the
    // active one.
    SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_UTF8));
    EXPECT_EQ(FromServerBytes("\xd5\xc5\xce\xb0", *gbk), chinese);
    EXPECT_EQ(ToServerBytes(chinese), "\xe5\xbc\xa0\xe4\xbc\x9f");
}

TEST_F(ConvTest, UnconvertibleTextBecomesEmpty)
{
    SetActiveConv(std::make_unique<wxCSConv>("GBK"));
    // The emoji has no GBK code, and the whole statement comes back empty, not just that
    // character.
    EXPECT_EQ(ToServerBytes(wxString::FromUTF8("select '\xf0\x9f\x98\x80'")), "");
    SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_UTF8));
    EXPECT_EQ(FromServerBytes("\xff\xfe broken"), "");
    EXPECT_EQ(FromServerBytes(nullptr), "");
}

}  // namespace
