#include <gtest/gtest.h>

#include "navigate/cell_format.h"

namespace {

TEST(PrettyJsonTest, LaysOutObjectsAndArraysKeepingEveryTokenAsStored)
{
    std::string out;
    ASSERT_TRUE(PrettyJson(R"({"b":1.50,"a":[1,2e3,{}],"b":"x\"y","e":[],"n":null})", &out));
    // Numbers as written, keys in order with the duplicate kept, empty
    // containers on one line.
    EXPECT_EQ(out, "{\n  \"b\": 1.50,\n  \"a\": [\n    1,\n    2e3,\n    {}\n  ],\n  \"b\": \"x\\\"y\",\n"
                   "  \"e\": [],\n  \"n\": null\n}");
    ASSERT_TRUE(PrettyJson(" [ true , false ] \n", &out));
    EXPECT_EQ(out, "[\n  true,\n  false\n]");
}

TEST(PrettyJsonTest, TextThatOnlyLooksLikeJsonIsNotTakenForIt)
{
    const char* notJson[] = {
        "{not json}", "{\"a\":1,}", "[1,2", "[1] [2]", "{\"a\" 1}", "{'a':1}", "[01]", "[1.]", "[-]",
        "[\"tab\there\"]", "[\"\\x\"]", "[\"\\u12G4\"]", "[tru]", "42", "\"text\"", "", "   ", "{\"a\":1}}",
        "[1e]", "{\"a\":}", "{,}", "[,1]",
    };
    for (const char* text : notJson) {
        std::string out;
        EXPECT_FALSE(PrettyJson(text, &out)) << text;
    }
    // Nesting a hundred deep is laid out; hundreds of thousands deep is
    // neither a danger to the stack nor gigabytes of indentation.
    std::string out;
    EXPECT_TRUE(PrettyJson(std::string(100, '[') + std::string(100, ']'), &out));
    std::string deep(400000, '[');
    deep += std::string(400000, ']');
    EXPECT_FALSE(PrettyJson(deep, &out));
    EXPECT_LT(out.size(), deep.size() * 40);
}

TEST(CellFormatTest, BytesAsHexBesideTextAndSixteenAsAUuid)
{
    const std::string bytes("Hello\x00\xFFworld!0123456789", 23);
    EXPECT_EQ(HexDumpText(bytes, 1024),
              "00000000  48 65 6C 6C 6F 00 FF 77  6F 72 6C 64 21 30 31 32  |Hello..world!012|\n"
              "00000010  33 34 35 36 37 38 39                              |3456789|\n");
    EXPECT_EQ(HexDumpText(bytes, 5), "00000000  48 65 6C 6C 6F                                    |Hello|\n");
    const std::string uuid("\x12\x3e\x45\x67\xe8\x9b\x12\xd3\xa4\x56\x42\x66\x14\x17\x40\x00", 16);
    EXPECT_EQ(UuidText(uuid), "123e4567-e89b-12d3-a456-426614174000");
    EXPECT_EQ(UuidText("short"), "");
    const CellPresentation shown = PresentCell(false, uuid, "", true);
    EXPECT_EQ(shown.shape, CellShape::Binary);
    EXPECT_NE(shown.summary.find("123e4567-e89b-12d3-a456-426614174000"), std::string::npos) << shown.summary;
}

TEST(CellFormatTest, ShapeOfAValue)
{
    struct Case {
        bool null;
        std::string raw;
        bool binary;
        CellShape shape;
        const char* summary;
    };
    const Case cases[] = {
        {true, "", false, CellShape::Null, "NULL"},
        {true, "", true, CellShape::Null, "NULL"},
        {false, "", false, CellShape::Text, "Text, 0 characters"},
        {false, "gr\xC3\xBC\xC3\x9F", false, CellShape::Text, "Text, 4 characters"},
        {false, "{\"a\": 1}", false, CellShape::Json, "JSON, 8 characters"},
        {false, "{\"a\": 1", false, CellShape::Text, "Text, 7 characters"},
        // JSON bytes in a binary column are bytes.
        {false, "{\"a\": 1}", true, CellShape::Binary, "Binary, 8 bytes"},
        {false, std::string("\x89PNG\r\n\x1a\n....", 12), true, CellShape::Image, "PNG picture, 12 bytes"},
        {false, "\xFF\xD8\xFF\xE0", true, CellShape::Image, "JPEG picture, 4 bytes"},
        {false, "GIF89a..", true, CellShape::Image, "GIF picture, 8 bytes"},
        {false, "GIF90a..", true, CellShape::Binary, "Binary, 8 bytes"},
    };
    for (const Case& c : cases) {
        const CellPresentation shown = PresentCell(c.null, c.raw, c.raw, c.binary);
        EXPECT_EQ(shown.shape, c.shape) << c.raw;
        EXPECT_EQ(shown.summary, c.summary) << c.raw;
    }
    // A long value: counted whole, shown cut where a character begins.
    std::string longText(textLimit - 1, 'a');
    longText += "\xC3\xBC" + std::string(100, 'b');
    const CellPresentation shown = PresentCell(false, longText, longText, false);
    EXPECT_FALSE(shown.whole);
    EXPECT_EQ(shown.text.size(), textLimit - 1);
    EXPECT_EQ(shown.summary, "Text, 16,777,316 characters; the first 16,777,215 bytes shown");
    // A stopped layout is no JSON.
    std::atomic<bool> stop{true};
    std::string big = "[" + std::string(1 << 20, ' ') + "1]";
    std::string out;
    EXPECT_FALSE(PrettyJson(big, &out, &stop));
}

}  // namespace
