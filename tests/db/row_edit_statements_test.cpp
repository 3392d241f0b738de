#include <string>

#include <gtest/gtest.h>

#include "db/row_edit_statements.h"

namespace {

const LiteralStyle utf8{"utf8mb4", false};
// With true, a quote is escaped by doubling it and a backslash is an ordinary character that must
// stay single.
const LiteralStyle noBackslash{"utf8mb4", true};

EditTarget CompositeTarget()
{
    EditTarget target;
    target.db = "d`b";
    target.table = "t";
    // The first flag gives hex literals, the second a comparison through CAST AS FLOAT, and a
    // false last flag keeps a computed column out of the statements.
    target.columns = {{"a", false, false, true},
                      {"b", false, false, true},
                      {"blob", true, false, true},
                      {"f", false, true, true},
                      {"expr", false, false, false}};
    // Positions in columns, not names: the key is a and b together.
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
              "UPDATE `d``b`.`t` SET `b` = 'y', `blob` = X'0127' WHERE `a` <=> '1' AND `b` <=> 'x' AND "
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
              "DELETE FROM `d``b`.`t` WHERE `a` <=> '1' AND `b` <=> '' AND `blob` <=> X'41' AND `f` <=> NULL");
    EXPECT_EQ(InsertStatement(target, {{0, CellValue::Of("2")}, {2, CellValue::Of("")}}, utf8),
              "INSERT INTO `d``b`.`t` (`a`, `blob`) VALUES ('2', X'')");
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
    // With no info text, or one without a matched count, the second argument is the answer.
    EXPECT_EQ(RowsMatched(nullptr, 1), 1);
    EXPECT_EQ(RowsMatched("Records: 2  Duplicates: 0  Warnings: 0", 2), 2);
}

}  // namespace
