// The designer page on real windows and the real server: what the statement
// pane shows as the lists are edited, Apply and its failure, a new table, and
// the online check on an empty copy.
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <mysql.h>

#include "designer/table_designer.h"
#include "ui/window_ids.h"
#include "tests/designer/corpus.h"
#include "tests/results/result_windows.h"
#include "tests/support/screenshot.h"
#include "tests/support/wx_print.h"

namespace {

class DesignerPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadTypeCorpus(); }

    void SetUp() override
    {
        other = ConnectTestHandle("type_corpus");
        ASSERT_NE(other, nullptr);
        ASSERT_NE(w.connection, nullptr);
    }
    void TearDown() override { mysql_close(other); }

    TableDesigner* Open(const char* table)
    {
        auto* page = new TableDesigner(w.notebook, w.connection.get(), w.queryLog, "type_corpus", table,
                                       [this] { ++appliedCount; });
        w.notebook->AddPage(page, table, true);
        EXPECT_TRUE(WaitUntil([page] { return !page->Busy(); }, 20000));
        RunPendingEvents(50);
        return page;
    }

    // A cell typed into, as the grid reports it.
    static void Type(wxGrid* grid, int row, int col, const wxString& text)
    {
        grid->SetCellValue(row, col, text);
        wxGridEvent changed(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, row, col);
        grid->ProcessWindowEvent(changed);
    }

    // A button of the page; the row buttons of the list page shown.
    static void Press(TableDesigner* page, int id)
    {
        wxWindow* within = id >= ID_DESIGNER_ADD_ROW && id <= ID_DESIGNER_ROW_DOWN ? page->Lists()->GetCurrentPage()
                                                                                     : static_cast<wxWindow*>(page);
        auto* button = wxDynamicCast(within->FindWindow(id), wxButton);
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    static void WaitIdle(TableDesigner* page)
    {
        EXPECT_TRUE(WaitUntil([page] { return !page->Busy(); }, 30000));
        RunPendingEvents(30);
    }

    ResultWindows w{"type_corpus"};
    MYSQL* other = nullptr;
    int appliedCount = 0;
};

TEST_F(DesignerPageTest, OpenedUnchangedShowsNoStatementAndEditsShowOneAlterThatApplies)
{
    TableDesigner* page = Open("generated_columns");
    EXPECT_EQ(page->StatementPane()->GetValue(), "");
    EXPECT_EQ(page->Message(), "No change.");
    EXPECT_FALSE(page->FindWindow(ID_DESIGNER_APPLY)->IsEnabled());
    wxGrid* columns = page->ColumnsGrid();
    ASSERT_EQ(columns->GetNumberRows(), 5);
    EXPECT_EQ(columns->GetCellValue(2, 1), "int(11)");
    EXPECT_EQ(columns->GetCellValue(2, 12), "`a` + `b`");

    // Retype a, add a column after it with a quoted default.
    Type(columns, 0, 1, "bigint(20)");
    columns->SetGridCursor(0, 0);
    Press(page, ID_DESIGNER_ADD_ROW);
    ASSERT_EQ(columns->GetNumberRows(), 6);
    Type(columns, 1, 0, "note");
    Type(columns, 1, 1, "varchar(20)");
    Type(columns, 1, 5, "value");
    Type(columns, 1, 6, "it's");
    page->AlgorithmChoice()->SetSelection(3);  // COPY
    wxCommandEvent chosen(wxEVT_CHOICE, ID_DESIGNER_ALGORITHM);
    page->AlgorithmChoice()->ProcessWindowEvent(chosen);
    EXPECT_EQ(page->StatementPane()->GetValue(),
              "ALTER TABLE `type_corpus`.`generated_columns`\n"
              "  MODIFY COLUMN `a` bigint(20) NULL,\n"
              "  ADD COLUMN `note` varchar(20) NULL DEFAULT 'it\\'s' AFTER `a`,\n"
              "  ALGORITHM=COPY;");
    w.frame->SetSize(wxSize(1280, 800));
    RunPendingEvents(100);
    SaveScreenshot("table_designer");
    // Nothing was sent before Apply.
    EXPECT_EQ(ShowCreateTable(other, "type_corpus", "generated_columns").find("`note`"), std::string::npos);

    Press(page, ID_DESIGNER_APPLY);
    WaitIdle(page);
    const std::string now = ShowCreateTable(other, "type_corpus", "generated_columns");
    EXPECT_NE(now.find("`a` bigint(20) DEFAULT NULL,\n  `note` varchar(20) DEFAULT 'it''s'"), std::string::npos) << now;
    EXPECT_EQ(appliedCount, 1);
    // Read again from the server, the page has nothing left to send.
    EXPECT_EQ(page->StatementPane()->GetValue(), "");
    EXPECT_EQ(page->ColumnsGrid()->GetCellValue(1, 0), "note");
    EXPECT_NE(w.queryLog->GetText().Find("ADD COLUMN `note`"), wxNOT_FOUND);
}

TEST_F(DesignerPageTest, AFailingApplyKeepsTheTableAndTheEditsAndShowsTheServersError)
{
    ExecSql(other, "DROP TABLE IF EXISTS dup_rows; CREATE TABLE dup_rows (a INT, b INT);"
                   " INSERT INTO dup_rows VALUES (1, 1), (1, 2)");
    const std::string was = ShowCreateTable(other, "type_corpus", "dup_rows");
    TableDesigner* page = Open("dup_rows");
    page->Lists()->SetSelection(1);
    Press(page, ID_DESIGNER_ADD_ROW);
    wxGrid* indexes = page->IndexesGrid();
    ASSERT_EQ(indexes->GetNumberRows(), 1);
    Type(indexes, 0, 1, "UNIQUE");
    Type(indexes, 0, 2, "a");
    const wxString statement = page->StatementPane()->GetValue();
    EXPECT_NE(statement.Find("ADD UNIQUE KEY `index1` (`a`)"), wxNOT_FOUND) << statement;

    Press(page, ID_DESIGNER_APPLY);
    WaitIdle(page);
    EXPECT_NE(page->Message().Find("error 1062"), wxNOT_FOUND) << page->Message();
    EXPECT_EQ(page->StatementPane()->GetValue(), statement);
    EXPECT_EQ(indexes->GetNumberRows(), 1);
    EXPECT_EQ(ShowCreateTable(other, "type_corpus", "dup_rows"), was);
    EXPECT_EQ(appliedCount, 0);

    // An unreadable column list gives no statement, and says why.
    Type(indexes, 0, 2, "a b");
    EXPECT_EQ(page->StatementPane()->GetValue(), "");
    EXPECT_NE(page->Message().Find("cannot be read"), wxNOT_FOUND);
    EXPECT_FALSE(page->FindWindow(ID_DESIGNER_APPLY)->IsEnabled());
}

TEST_F(DesignerPageTest, ANewTableIsOneCreateAndThenTheTableItself)
{
    ExecSql(other, "DROP TABLE IF EXISTS made_here");
    TableDesigner* page = Open("");
    EXPECT_TRUE(page->IsNew());
    page->NameBox()->SetValue("made_here");
    Press(page, ID_DESIGNER_ADD_ROW);
    Type(page->ColumnsGrid(), 1, 0, "label");
    Type(page->ColumnsGrid(), 1, 1, "varchar(30)");
    EXPECT_EQ(page->StatementPane()->GetValue(),
              "CREATE TABLE `type_corpus`.`made_here` (\n"
              "  `id` int(11) NOT NULL AUTO_INCREMENT,\n"
              "  `label` varchar(30) NULL,\n"
              "  PRIMARY KEY (`id`)\n"
              ") ENGINE=InnoDB;");
    Press(page, ID_DESIGNER_APPLY);
    WaitIdle(page);
    EXPECT_FALSE(page->IsNew());
    EXPECT_NE(ShowCreateTable(other, "type_corpus", "made_here").find("`label` varchar(30)"), std::string::npos);
    EXPECT_EQ(page->StatementPane()->GetValue(), "");
}

TEST_F(DesignerPageTest, ATableThatCannotBeReadIsNeverCreatedFromThePage)
{
    TableDesigner* page = Open("no_such_table");
    EXPECT_FALSE(page->IsNew());
    EXPECT_NE(page->Message().Find("could not be read"), wxNOT_FOUND) << page->Message();
    Press(page, ID_DESIGNER_ADD_ROW);
    page->NameBox()->SetValue("no_such_table");
    EXPECT_EQ(page->StatementPane()->GetValue(), "");
    EXPECT_FALSE(page->FindWindow(ID_DESIGNER_APPLY)->IsEnabled());
}

TEST_F(DesignerPageTest, ClosingAPageWithChangesNotAppliedAsksFirst)
{
    TableDesigner* page = Open("no_key_table");
    Type(page->ColumnsGrid(), 0, 1, "bigint(20)");
    EXPECT_TRUE(TableDesigner::AnyUnappliedIn(w.notebook));
    const std::size_t pages = w.notebook->GetPageCount();
    wxTEST_DIALOG(Press(page, ID_DESIGNER_CLOSE), wxExpectModal<wxMessageDialog>(wxID_NO));
    RunPendingEvents(50);
    EXPECT_EQ(w.notebook->GetPageCount(), pages);
    Type(page->ColumnsGrid(), 0, 1, "int(11)");
    EXPECT_FALSE(TableDesigner::AnyUnappliedIn(w.notebook));
    Press(page, ID_DESIGNER_CLOSE);
    EXPECT_TRUE(WaitUntil([&] { return w.notebook->GetPageCount() == pages - 1; }));
}

struct CheckCase {
    const char* name;
    std::function<void(TableDesign&)> change;
    const char* verdict;
};

TEST_F(DesignerPageTest, CheckSaysHowTheServerWouldMakeTheChangeWithoutTouchingTheTable)
{
    ExecSql(other, "DROP TABLE IF EXISTS big_rows;"
                   " CREATE TABLE big_rows (id INT NOT NULL PRIMARY KEY, v INT, t VARCHAR(20)) ENGINE=InnoDB;"
                   " INSERT INTO big_rows SELECT seq, seq % 7, CONCAT('row ', seq) FROM seq_1_to_20000");
    const std::string was = ShowCreateTable(other, "type_corpus", "big_rows");
    const CheckCase cases[] = {
        {"column at the end",
         [](TableDesign& d) {
             ColumnDesign column;
             column.name = "extra";
             column.type = "int(11)";
             d.columns.push_back(column);
         },
         "instant"},
        {"index",
         [](TableDesign& d) {
             IndexDesign index;
             index.name = "v_index";
             index.parts.push_back({"v", "", false});
             d.indexes.push_back(index);
         },
         "in place, table stays writable"},
        {"type change", [](TableDesign& d) { d.columns[2].type = "int(11)"; }, "copies the table (20000 rows)"},
    };
    TableDesigner* page = Open("big_rows");
    const TableDesign opened = page->Design();
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableDesign changed = opened;
        c.change(changed);
        page->SetDesign(changed);
        Press(page, ID_DESIGNER_CHECK);
        WaitIdle(page);
        EXPECT_EQ(page->CheckAnswer(), c.verdict) << page->Message();
        EXPECT_EQ(ShowCreateTable(other, "type_corpus", "big_rows"), was);
        EXPECT_EQ(QueryValue(other, "SELECT COUNT(*) FROM information_schema.TABLES"
                                    " WHERE table_schema = 'type_corpus' AND table_name LIKE 'orrery\\_check\\_%'"),
                  "0");
    }
    EXPECT_EQ(appliedCount, 0);
    w.frame->SetSize(wxSize(1280, 800));
    RunPendingEvents(100);
    SaveScreenshot("table_designer_check");
}

}  // namespace
