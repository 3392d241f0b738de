#include <string>

#include <gtest/gtest.h>

#include "db/row_edit_statements.h"

namespace {

struct LiteralCase {
    const char* title;
    std::string bytes;
    LiteralStyle style;
    std::string literal;
};

class StringLiteralTest : public testing::TestWithParam<LiteralCase> {};

TEST_P(StringLiteralTest, ReadsBackAsTheSameBytes)
{
    EXPECT_EQ(StringLiteral(GetParam().bytes, GetParam().style), GetParam().literal);
}

const LiteralStyle utf8{"utf8mb4", false};
const LiteralStyle gbk{"gbk", false};
const LiteralStyle sjis{"sjis", false};
const LiteralStyle noBackslash{"utf8mb4", true};

INSTANTIATE_TEST_SUITE_P(
    Cases, StringLiteralTest,
    testing::Values(
        LiteralCase{"plain", "abc", utf8, "'abc'"},
        LiteralCase{"empty is not NULL", "", utf8, "''"},
        LiteralCase{"quotes and backslash", "a'b\"c\\d", utf8, "'a\\'b\\\"c\\\\d'"},
        LiteralCase{"control bytes", std::string("a\0b\n\r\x1A", 6), utf8, "'a\\0b\\n\\r\\Z'"},
        LiteralCase{"UTF-8 passes whole", "\xC3\xA9\xE8\xA1\xA8", utf8, "'\xC3\xA9\xE8\xA1\xA8'"},
        // In GBK 0x81 0x5C is one character: its second byte is no backslash.
        LiteralCase{"gbk trail byte 0x5C", "\x81\x5C'", gbk, "'\x81\x5C\\''"},
        LiteralCase{"gbk lone lead byte then quote", "\x81'", gbk, "'\x81\\''"},
        LiteralCase{"utf8 reads 0x5C as a backslash", "\x81\x5C", utf8, "'\x81\\\\'"},
        LiteralCase{"sjis trail byte 0x5C", "\x95\x5C", sjis, "'\x95\x5C'"},
        LiteralCase{"NO_BACKSLASH_ESCAPES doubles quotes only", "a'b\\c\n", noBackslash, "'a''b\\c\n'"}),
    [](const testing::TestParamInfo<LiteralCase>& info) {
        std::string name;
        for (char c : std::string(info.param.title))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(HexLiteralTest, BytesAsDigitsAndNoBytesAsEmptyString)
{
    EXPECT_EQ(HexLiteral(std::string("\x00\x27\x5C\xFF", 4)), "0x00275CFF");
    EXPECT_EQ(HexLiteral(""), "''");
}

EditTarget CompositeTarget()
{
    EditTarget target;
    target.db = "d`b";
    target.table = "t";
    target.columns = {{"a", false, false, true},
                      {"b", false, false, true},
                      {"blob", true, false, true},
                      {"f", false, true, true},
                      {"expr", false, false, false}};
    target.key = {0, 1};
    return target;
}

TEST(RowEditStatementsTest, UpdateFindsTheRowByOriginalKeyAndShownValuesOfChangedColumns)
{
    const EditTarget target = CompositeTarget();
    const std::vector<CellValue> original = {CellValue::Of("1"), CellValue::Of("x"), CellValue::Null(),
                                             CellValue::Of("1.1"), CellValue::Of("e")};
    // The key's column b changes too: the WHERE clause keeps its old value.
    EXPECT_EQ(UpdateStatement(target, original, {{1, CellValue::Of("y")}, {2, CellValue::Of("\x01'")}}, utf8),
              "UPDATE `d``b`.`t` SET `b` = 'y', `blob` = 0x0127 WHERE `a` <=> '1' AND `b` <=> 'x' AND "
              "`blob` <=> NULL");
    EXPECT_EQ(UpdateStatement(target, original, {{3, CellValue::Null()}}, utf8),
              "UPDATE `d``b`.`t` SET `f` = NULL WHERE `a` <=> '1' AND `b` <=> 'x' AND "
              "`f` <=> CAST('1.1' AS FLOAT)");
}

TEST(RowEditStatementsTest, DeleteComparesEveryTableColumnAndInsertNamesOnlyTypedColumns)
{
    const EditTarget target = CompositeTarget();
    const std::vector<CellValue> original = {CellValue::Of("1"), CellValue::Of(""), CellValue::Of("A"),
                                             CellValue::Null(), CellValue::Of("e")};
    EXPECT_EQ(DeleteStatement(target, original, utf8),
              "DELETE FROM `d``b`.`t` WHERE `a` <=> '1' AND `b` <=> '' AND `blob` <=> 0x41 AND `f` <=> NULL");
    EXPECT_EQ(InsertStatement(target, {{0, CellValue::Of("2")}, {2, CellValue::Of("")}}, utf8),
              "INSERT INTO `d``b`.`t` (`a`, `blob`) VALUES ('2', '')");
    EXPECT_EQ(InsertStatement(target, {}, utf8), "INSERT INTO `d``b`.`t` () VALUES ()");
    EXPECT_EQ(RowExistsStatement(target, original, utf8),
              "SELECT 1 FROM `d``b`.`t` WHERE `a` <=> '1' AND `b` <=> '' LIMIT 1");
}

TEST(RowEditStatementsTest, RowsAreReadAgainByTheirKeys)
{
    EditTarget target = CompositeTarget();
    const std::vector<CellValue> one = {CellValue::Of("1"), CellValue::Of("x"), CellValue::Null(),
                                        CellValue::Null(), CellValue::Null()};
    const std::vector<CellValue> two = {CellValue::Of("2"), CellValue::Of("it's"), CellValue::Null(),
                                        CellValue::Null(), CellValue::Null()};
    // An expression column cannot be read from the table.
    EXPECT_EQ(RowsByKeyStatement(target, {one}, utf8), "");
    target.columns.pop_back();
    EXPECT_EQ(RowsByKeyStatement(target, {one}, utf8),
              "SELECT `a`, `b`, `blob`, `f` FROM `d``b`.`t` WHERE `a` <=> '1' AND `b` <=> 'x'");
    EXPECT_EQ(RowsByKeyStatement(target, {one, two}, noBackslash),
              "SELECT `a`, `b`, `blob`, `f` FROM `d``b`.`t` WHERE (`a` <=> '1' AND `b` <=> 'x') OR "
              "(`a` <=> '2' AND `b` <=> 'it''s')");
    EXPECT_EQ(RowsByKeyStatement(target, {}, utf8), "");
}

TEST(RowsMatchedTest, ReadsTheMatchedCountNotTheChangedOne)
{
    EXPECT_EQ(RowsMatched("Rows matched: 1  Changed: 0  Warnings: 0", 0), 1);
    EXPECT_EQ(RowsMatched("Rows matched: 0  Changed: 0  Warnings: 0", 0), 0);
    EXPECT_EQ(RowsMatched("Rows matched: 12  Changed: 3  Warnings: 1", 3), 12);
    EXPECT_EQ(RowsMatched(nullptr, 1), 1);
    EXPECT_EQ(RowsMatched("Records: 2  Duplicates: 0  Warnings: 0", 2), 2);
}

}  // namespace
