// Build > Explain and Explain Analyze on the real main window and the test
// server: the plans the server makes, drawn as boxes, hovered and saved.
#include <fstream>
#include <sstream>

#include <wx/filename.h>
#include <wx/image.h>

#include "results/explain_run.h"
#include "results/plan_view.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/message_page.h"
#include "ui/window_ids.h"

namespace {

// Checks Explain from the statement text to the drawn plan. The first tests cover the functions
// that decide whether a statement may run unasked and that build the SQL sent. FrameExplainTest
// creates three tables once for its whole suite, explains statements through the editor and
// compares the plan tree, its boxes and its hover text with the server's JSON. Explain Analyze
// really runs the statement, so its test also reads the stored data.
TEST(IsPlainSelect, OnlyASelectGoesWithoutAsking)
{
    struct Case {
        const char* statement;
        bool select;
    };
    // "selection()" and "select_x" show that the whole word must match. "--select" without a space
    // after the dashes is no comment in this SQL dialect, and a WITH can lead into a DELETE, so
    // both are refused. Leading blanks, brackets and real comments are skipped, but nothing left
    // after them means false.
    const Case cases[] = {
        {"select 1", true},
        {"  SELECT * FROM t", true},
        {"(select 1) union (select 2)", true},
        {"-- note\nselect 1", true},
        {"# note\n\tSelect 1", true},
        {"/* a */ select 1", true},
        {"select\n1", true},
        {"update t set a = 1", false},
        {"delete from t", false},
        {"insert into t select * from u", false},
        {"with x as (select 1) delete from t", false},
        {"/*! delete from t */ select 1", false},  // versioned comments run
        {"/*M! delete from t */ select 1", false},
        {"selection()", false},
        {"select_x", false},
        {"--select\nupdate t set a = 1", false},
        {"", false},
        {"-- only a comment", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainSelect(c.statement), c.select) << c.statement;
}

TEST(ExplainSql, PrefixesTheStatement)
{
    // The flag picks the prefix: EXPLAIN only plans the statement, while ANALYZE runs it and adds
    // measured values.
    EXPECT_EQ(ExplainSql("select 1", false), "EXPLAIN FORMAT=JSON select 1");
    EXPECT_EQ(ExplainSql("update t set a=1", true), "ANALYZE FORMAT=JSON update t set a=1");
}

int Occurrences(const wxString& text, const wxString& what)
{
    int count = 0;
    // The search goes on one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != wxString::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Counts the node itself and everything below it, so a leaf gives 1 and a parent of two leaves
// gives 3.
int CountNodes(const PlanNode& node)
{
    int count = 1;
    for (const auto& child : node.children)
        count += CountNodes(*child);
    return count;
}

// Tests the parent before its children and stops at the first hit. The test is a plain function
// pointer, so only lambdas that capture nothing can be passed.
bool AnyNode(const PlanNode& node, bool (*test)(const PlanNode&))
{
    if (test(node))
        return true;
    for (const auto& child : node.children)
        if (AnyNode(*child, test))
            return true;
    return false;
}

class FrameExplainTest : public FrameTest {
protected:
    static void SetUpTestSuite()
    {
        // plan_a.b takes 100 values over 5000 rows, so b = 5 matches 50 of them. "seq % 5000 + 1"
        // stays within 1 to 5000, so every a_id and b_id has a partner row. The final ANALYZE
        // TABLE refreshes the statistics on which the server bases its plans.
        const std::string db = "`" + TestServerParams().db + "`.";
        // The sequence engine's seq_ tables need a current database.
        ExecAdminSql("USE `" + TestServerParams().db + "`; DROP TABLE IF EXISTS " + db + "plan_a, " + db + "plan_b, " + db + "plan_c;" +
                     "CREATE TABLE " + db + "plan_a (id INT PRIMARY KEY, b INT, c VARCHAR(20), KEY (b));" +
                     "CREATE TABLE " + db + "plan_b (id INT PRIMARY KEY, a_id INT, v INT);" +
                     "CREATE TABLE " + db + "plan_c (id INT PRIMARY KEY, b_id INT, w INT);" +
                     "INSERT INTO " + db + "plan_a SELECT seq, seq % 100, CONCAT('x', seq) FROM seq_1_to_5000;" +
                     "INSERT INTO " + db + "plan_b SELECT seq, seq % 5000 + 1, seq FROM seq_1_to_5000;" +
                     "INSERT INTO " + db + "plan_c SELECT seq, seq % 5000 + 1, seq FROM seq_1_to_2000;" +
                     "ANALYZE TABLE " + db + "plan_a, " + db + "plan_b, " + db + "plan_c;");
    }
    static void TearDownTestSuite()
    {
        const std::string db = "`" + TestServerParams().db + "`.";
        // The sequence engine's seq_ tables need a current database.
        ExecAdminSql("USE `" + TestServerParams().db + "`; DROP TABLE IF EXISTS " + db + "plan_a, " + db + "plan_b, " + db + "plan_c");
    }

    PlanView* View() const { return frame->CurrentResults()->GetPlanPage()->View(); }
    wxString JsonText() const { return frame->CurrentResults()->GetTextCtrl()->GetText(); }

    // Puts the statement in the editor with the caret in it and explains it.
    void Explain(const wxString& statement, bool analyze)
    {
        // Other statements stand before and after, so explaining the wrong one would show. The
        // caret goes three characters into the statement. Editor positions count bytes and Find
        // counts characters, so this needs plain ASCII text.
        Editor()->SetText("select 0;\n" + statement + ";\nselect 2;\n");
        Editor()->GotoPos(Editor()->GetText().Find(statement) + 3);
        frame->ExplainCurrentStatement(analyze);
        WaitForRuns();
    }
};

TEST_F(FrameExplainTest, ServerPlansAreDrawnWithABoxForEveryTableAndNoUnknownNode)
{
    struct Case {
        const char* what;
        const char* statement;
        const char* kind;  // a node the plan must hold
        bool fullScan;     // a full scan of a large table is marked
        bool filesort;     // a filesort of a large table is marked
    };
    const Case cases[] = {
        {"join of three tables",
         "select * from plan_a a join plan_b b on b.a_id = a.id join plan_c c on c.b_id = b.id where a.b = 5",
         "table", true, false},
        {"subquery", "select * from plan_a where id in (select a_id from plan_b where v > 10)", "materialized",
         true, false},
        {"scalar subquery", "select * from plan_a where b = (select max(v) from plan_b)", "query_block", true,
         false},
        {"union", "select id from plan_a union select id from plan_b", "union_result", false, false},
        // The derived table is materialised and then read whole.
        {"derived table", "select * from (select b, count(*) n from plan_a group by b) t where n > 3",
         "materialized", true, false},
        {"filesort", "select * from plan_a order by c limit 10", "filesort", true, true},
        {"full scan", "select * from plan_b where v > 5", "table", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Explain(c.statement, false);
        const PlanNode* plan = View()->Plan();
        ASSERT_NE(plan, nullptr) << MessageText(frame->CurrentResults());
        EXPECT_EQ(frame->CurrentResults()->GetSelection(), 3);
        EXPECT_EQ(frame->CurrentResults()->GetPageText(3), "Plan");

        const wxString json = JsonText();
        EXPECT_TRUE(json.StartsWith("{")) << json;
        EXPECT_EQ(CountPlanNodes(*plan, "table"), Occurrences(json, "\"table\":")) << json;
        EXPECT_EQ(CountUnknownPlanNodes(*plan), 0) << json;
        EXPECT_GT(CountPlanNodes(*plan, c.kind), 0) << json;
        EXPECT_EQ(View()->Layout().boxes.size(), static_cast<size_t>(CountNodes(*plan)));
        EXPECT_EQ(AnyNode(*plan, [](const PlanNode& n) { return n.fullScanOfLargeTable; }), c.fullScan) << json;
        EXPECT_EQ(AnyNode(*plan, [](const PlanNode& n) { return n.filesortOfLargeTable; }), c.filesort) << json;
        // The query log has what was sent.
        EXPECT_NE(frame->queryLog->GetText().Find(wxString("EXPLAIN FORMAT=JSON ") + c.statement), wxNOT_FOUND);
    }
}

TEST_F(FrameExplainTest, HoverShowsEveryFieldAndThePictureSavesAsPngAndSvg)
{
    Explain("select * from plan_a a join plan_b b on b.a_id = a.id where a.b = 5 order by b.v", false);
    ASSERT_NE(View()->Plan(), nullptr);
    frame->CurrentResults()->ShowPage(ResultPageName::Plan);
    RunPendingEvents(100);
    SaveScreenshot("plan");

    const PlanLayout& layout = View()->Layout();
    const PlanBox* tableBox = nullptr;
    for (const PlanBox& box : layout.boxes)
        if (box.node->kind == "table" && box.node->table == "a")
            tableBox = &box;
    ASSERT_NE(tableBox, nullptr);
    const wxPoint inside = View()->CalcScrolledPosition(tableBox->rect.GetPosition() + wxPoint(3, 3));
    const wxString hover = View()->HoverTextAt(inside);
    for (const char* field : {"table_name: a", "access_type: eq_ref", "key: PRIMARY", "rows: 1", "filtered: 1",
                              "attached_condition: a.b = 5", "possible_keys: PRIMARY, b"})
        EXPECT_NE(hover.Find(field), wxNOT_FOUND) << field << " in " << hover;
    EXPECT_EQ(View()->HoverTextAt(View()->CalcScrolledPosition(wxPoint(1, 1))), wxString());

    const wxString folder = wxFileName::CreateTempFileName("orrery-plan-test");
    wxRemoveFile(folder);
    ASSERT_TRUE(wxMkdir(folder));
    const wxString png = folder + "/plan.png";
    const wxString svg = folder + "/plan.svg";
    wxTEST_DIALOG(frame->CurrentResults()->GetPlanPage()->SaveWithDialog(true), wxExpectModal<wxFileDialog>(png));
    wxTEST_DIALOG(frame->CurrentResults()->GetPlanPage()->SaveWithDialog(false), wxExpectModal<wxFileDialog>(svg));
    wxImage image;
    ASSERT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetSize(), layout.size);
    std::ifstream file(svg.fn_str());
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("<svg"), std::string::npos);
    EXPECT_NE(text.str().find("access: eq_ref"), std::string::npos);
    EXPECT_NE(text.str().find("access: ALL (full scan)"), std::string::npos);
    wxRemoveFile(png);
    wxRemoveFile(svg);
    wxRmdir(folder);
}

TEST_F(FrameExplainTest, AnalyzeAsksBeforeRunningAnythingButASelect)
{
    MYSQL* handle = ConnectTestHandle(TestServerParams().db);
    // The value is read and not assumed, because the tables are shared by the suite. Freshly made,
    // row 1 has w = 1.
    const std::string before = QueryValue(handle, "select w from plan_c where id = 1");
    const wxString update = "update plan_c set w = w + 1 where id = 1";

    wxTEST_DIALOG(Explain(update, true),
                  ExpectBox("Explain Analyze runs the statement, and what it changes stays changed. Run it?",
                            "Explain Analyze", wxID_NO));
    EXPECT_EQ(QueryValue(handle, "select w from plan_c where id = 1"), before);

    wxTEST_DIALOG(Explain(update, true),
                  ExpectBox("Explain Analyze runs the statement, and what it changes stays changed. Run it?",
                            "Explain Analyze", wxID_YES));
    // Exactly one more than before, for example 1 to 2: the statement ran once after Yes and not
    // at all after No.
    EXPECT_EQ(QueryValue(handle, "select w from plan_c where id = 1"), std::to_string(std::stoi(before) + 1));
    ASSERT_NE(View()->Plan(), nullptr);
    EXPECT_NE(frame->queryLog->GetText().Find("ANALYZE FORMAT=JSON " + update), wxNOT_FOUND);

    // A SELECT is measured without a question (an unexpected box fails the test),
    // with the actual rows beside the estimate.
    Explain("select * from plan_b where v > 5", true);
    const PlanNode* plan = View()->Plan();
    ASSERT_NE(plan, nullptr);
    // A plain read of one table gives a root with that table as its only child.
    ASSERT_EQ(plan->children.size(), 1u);
    const PlanNode& table = *plan->children[0];
    // These are rows read, not rows kept: v runs from 1 to 5000, so v > 5 would leave 4995.
    EXPECT_EQ(table.actualRows, 5000);
    EXPECT_EQ(table.rows.has_value(), true);
    // With start position 0, rfind can match only at the beginning, so this tests that the line
    // starts with "rows: ".
    EXPECT_EQ(PlanBoxLines(table).at(3).rfind("rows: ", 0), 0u);
    EXPECT_NE(PlanBoxLines(table).at(3).find("actual 5000"), std::string::npos);
    CloseHandle(handle);
}

TEST_F(FrameExplainTest, ServerErrorsAreRedOnTheMessagePage)
{
    Explain("select * from no_such_table_here", false);
    EXPECT_EQ(frame->CurrentResults()->GetSelection(), 1);
    const wxString messages = MessageText(frame->CurrentResults());
    EXPECT_NE(messages.Find("Error 1146"), wxNOT_FOUND) << messages;
}

}  // namespace
