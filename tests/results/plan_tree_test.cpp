// Reading plans the server gives as JSON, and laying them out as boxes.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "results/plan_picture.h"
#include "results/plan_tree.h"

namespace {

// Feeds small JSON plans to ParsePlan and checks the tree of nodes it builds, then checks how the
// boxes for such a tree are laid out. The parser tests cover text that is no plan, members it does
// not know, costs, shares of the work and the marks for large tables. The layout test takes the
// boxes from PlanBoxesInOrder, gives them sizes, and lets PlaceBoxes set their positions. Find
// searches depth first, the node itself before its children, and gives the first match or null.
const PlanNode* Find(const PlanNode& node, const std::string& kind)
{
    if (node.kind == kind)
        return &node;
    for (const auto& child : node.children)
        if (const PlanNode* found = Find(*child, kind))
            return found;
    return nullptr;
}

std::string Field(const PlanNode& node, const std::string& name)
{
    for (const auto& [field, value] : node.fields)
        if (field == name)
            return value;
    return "<none>";
}

TEST(ParsePlan, TextThatIsNoPlanGivesAReasonNotACrash)
{
    // Some of these are broken JSON, others are valid JSON that is not an object, such as 42 and
    // null. Either way the root is null and the reason is filled in.
    for (const char* text : {"", "not json", "[1, 2]", "{\"query_block\": ", "42", "null"}) {
        const PlanParse parse = ParsePlan(text);
        EXPECT_EQ(parse.root, nullptr) << text;
        EXPECT_FALSE(parse.error.empty()) << text;
    }
}

TEST(ParsePlan, UnknownMembersBecomeGenericNodesOrFieldsAndNothingIsDropped)
{
    const PlanParse parse = ParsePlan(R"({
      "query_block": {
        "select_id": 1,
        "future_operation": {
          "speed": "warp",
          "table": {"table_name": "t", "access_type": "ALL", "rows": 10, "filtered": 50}
        },
        "r_engine_stats": {"pages_accessed": 12, "deep": {"x": 1}},
        "list": [1, 2]
      },
      "query_optimization": {"r_total_time_ms": 0.5}
    })");
    ASSERT_NE(parse.root, nullptr) << parse.error;
    const PlanNode& root = *parse.root;
    EXPECT_EQ(root.title, "SELECT #1");
    // The one unknown node is future_operation, which has a table below it. r_engine_stats and
    // query_optimization are not counted, because they turn into fields.
    EXPECT_EQ(CountUnknownPlanNodes(root), 1);
    const PlanNode* future = Find(root, "future_operation");
    ASSERT_NE(future, nullptr);
    EXPECT_FALSE(future->known);
    EXPECT_EQ(Field(*future, "speed"), "warp");
    // Its table below it is still read as a table.
    const PlanNode* table = Find(root, "table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->table, "t");
    EXPECT_EQ(table->rows, 10);
    EXPECT_EQ(table->filtered, 50);
    // Objects of plain values are fields of their node, named by their path.
    EXPECT_EQ(Field(root, "r_engine_stats.pages_accessed"), "12");
    EXPECT_EQ(Field(root, "r_engine_stats.deep.x"), "1");
    EXPECT_EQ(Field(root, "list"), "1, 2");
    // query_optimization stands beside query_block, not in it, and its values still land on the
    // root node.
    EXPECT_EQ(Field(root, "query_optimization.r_total_time_ms"), "0.5");
    // The hover text holds every field; the box of an unknown node shows its first ones.
    EXPECT_NE(PlanNodeDetails(*future).find("speed: warp"), std::string::npos);
    EXPECT_EQ(PlanBoxLines(*future).at(1), "speed: warp");
}

TEST(ParsePlan, MySqlCostsAreTheCostAndColourTheBoxes)
{
    const PlanParse parse = ParsePlan(R"({
      "query_block": {
        "select_id": 1,
        "cost_info": {"query_cost": "1210.00"},
        "ordering_operation": {
          "using_filesort": true,
          "nested_loop": [
            {"table": {"table_name": "a", "access_type": "ALL", "rows_examined_per_scan": 5000,
                       "filtered": "100.00",
                       "cost_info": {"read_cost": "10.00", "eval_cost": "500.00", "prefix_cost": "510.00"}}},
            {"table": {"table_name": "b", "access_type": "eq_ref", "key": "PRIMARY",
                       "rows_examined_per_scan": 1, "filtered": "10.00",
                       "cost_info": {"read_cost": "500.00", "eval_cost": "200.00", "prefix_cost": "1210.00"}}}
          ]
        }
      }
    })");
    ASSERT_NE(parse.root, nullptr) << parse.error;
    // The server writes these costs as strings, "1210.00", and they must arrive as numbers.
    EXPECT_EQ(parse.root->cost, 1210);
    const PlanNode* sort = Find(*parse.root, "ordering_operation");
    ASSERT_NE(sort, nullptr);
    // The sort has no row count of its own; the mark comes from the table of 5000 rows below it.
    EXPECT_TRUE(sort->filesortOfLargeTable);
    // nested_loop makes no node of its own here: its two tables hang directly below the sort.
    ASSERT_EQ(sort->children.size(), 2u);
    const PlanNode& a = *sort->children[0];
    const PlanNode& b = *sort->children[1];
    EXPECT_EQ(a.rows, 5000);
    EXPECT_EQ(a.filtered, 100);
    // A table's cost is its own reading and evaluating, 10 + 500 = 510. For the second it is 500 +
    // 200 = 700, not the prefix cost 1210, which includes the table before it.
    EXPECT_EQ(a.cost, 510);
    EXPECT_EQ(b.cost, 700);
    EXPECT_TRUE(a.fullScanOfLargeTable);
    EXPECT_FALSE(b.fullScanOfLargeTable);
    // The shares are parts of 510 + 700 = 1210, so the two tables together make up the whole.
    EXPECT_NEAR(a.costShare, 510.0 / 1210.0, 1e-9);
    EXPECT_NEAR(b.costShare, 700.0 / 1210.0, 1e-9);
    EXPECT_EQ(parse.root->costShare, 0);  // the block sums up; it takes no share
}

TEST(ParsePlan, WithoutCostsTheRowsEachJoinStepReadsAreItsShare)
{
    // The second table is read once for each of the 100 * 50% rows of the first.
    const PlanParse parse = ParsePlan(R"({"query_block": {"select_id": 1, "nested_loop": [
        {"table": {"table_name": "a", "access_type": "ALL", "rows": 100, "filtered": 50}},
        {"table": {"table_name": "b", "access_type": "ref", "key": "k", "rows": 4, "filtered": 100}}
      ]}})");
    ASSERT_NE(parse.root, nullptr);
    const PlanNode& a = *parse.root->children[0];
    const PlanNode& b = *parse.root->children[1];
    // 100 rows at 50 percent leave 50, so the second table is read 50 times at 4 rows, 200 in all.
    // With the 100 rows of the first that makes 300, the divisor of both shares below.
    EXPECT_EQ(b.estimatedScans, 50);
    EXPECT_NEAR(a.costShare, 100.0 / 300.0, 1e-9);
    EXPECT_NEAR(b.costShare, 200.0 / 300.0, 1e-9);
    // Small tables get no mark.
    EXPECT_FALSE(a.fullScanOfLargeTable);
}

TEST(ParsePlan, MarksNeedALargeTable)
{
    struct Case {
        const char* access;
        double rows;
        bool marked;
    };
    // The limit is inclusive: 999 rows get no mark and 1000 do. The access type must be ALL as
    // well, so an index scan of 100000 rows stays unmarked.
    const Case cases[] = {{"ALL", 999, false}, {"ALL", 1000, true}, {"index", 100000, false}, {"ref", 5000, false}};
    for (const Case& c : cases) {
        // std::to_string writes a double with six decimals, so the parser gets rows such as
        // 999.000000.
        const std::string json = std::string(R"({"query_block": {"table": {"table_name": "t", "access_type": ")") +
                                 c.access + R"(", "rows": )" + std::to_string(c.rows) + "}}}";
        const PlanParse parse = ParsePlan(json);
        ASSERT_NE(parse.root, nullptr);
        EXPECT_EQ(parse.root->children.at(0)->fullScanOfLargeTable, c.marked) << c.access << " " << c.rows;
    }
}

TEST(PlaceBoxes, ChildrenSitSideBySideBelowTheirParentWithoutOverlap)
{
    const PlanParse parse = ParsePlan(R"({"query_block": {"select_id": 1, "nested_loop": [
        {"table": {"table_name": "a", "access_type": "ALL", "rows": 1}},
        {"block-nl-join": {"table": {"table_name": "b", "access_type": "ALL", "rows": 1},
                           "buffer_type": "flat"}},
        {"table": {"table_name": "c", "access_type": "ALL", "rows": 1}}
      ]}})");
    ASSERT_NE(parse.root, nullptr);
    // Parents come before their children: 0 is the query block, 1 is a, 2 is block-nl-join, 3 is b
    // below it, and 4 is c. The indexes used below rest on this order.
    std::vector<PlanBox> boxes = PlanBoxesInOrder(*parse.root);
    ASSERT_EQ(boxes.size(), 5u);
    // Box 3 is 90 wide and its parent 80, so a layout that reserved just the parent's width could
    // let it run into a neighbour. The root is wider than the children's boxes together.
    const int widths[] = {300, 60, 80, 90, 70};
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i].rect.SetSize(wxSize(widths[i], 40 + 10 * static_cast<int>(i)));
    // The sizes must be set before this call, which places the boxes by them and returns the size
    // of the whole picture.
    const wxSize size = PlaceBoxes(boxes);
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_TRUE(wxRect(size).Contains(boxes[i].rect)) << i;
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].rect.Intersects(boxes[j].rect)) << i << " and " << j;
        // The parent is an index into the same vector, negative for the root. GetBottom is the
        // last pixel row inside a rectangle, so a child has to start below it.
        if (boxes[i].parent >= 0) {
            EXPECT_GT(boxes[i].rect.y, boxes[boxes[i].parent].rect.GetBottom()) << i;
        }
    }
    // The join's steps in their order, left to right.
    EXPECT_LT(boxes[1].rect.x, boxes[2].rect.x);
    // Box 3 is left out because it sits below box 2 and is not a step beside it.
    EXPECT_LT(boxes[2].rect.x, boxes[4].rect.x);
    EXPECT_EQ(boxes[3].parent, 2);
    // One pixel in from the corner is inside the box. The picture's own corner belongs to no box
    // and gives -1.
    EXPECT_EQ(PlanBoxAt(PlanLayout{boxes, size}, boxes[3].rect.GetPosition() + wxPoint(1, 1)), 3);
    EXPECT_EQ(PlanBoxAt(PlanLayout{boxes, size}, wxPoint(0, 0)), -1);
}

}  // namespace
