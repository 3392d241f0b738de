// Editing the rows of an ordinary query's result on the Result page.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "history/history_recorder.h"
#include "results/data_grid_table.h"
#include "results/grid_stack.h"
#include "results/result_edits.h"
#include "results/result_grid_pane.h"
#include "tests/results/apply_history.h"
#include "tests/results/result_windows.h"
#include "tests/support/grid_keys.h"
#include "tests/support/screen_sample.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wx_print.h"
#include "ui/palette.h"

namespace {

class ResultEditsTest : public testing::Test {
protected:
    void SetUp() override
    {
        other = ConnectTestHandle(TestServerParams().db);
        ASSERT_NE(other, nullptr);
        ExecSql(other, "drop view if exists edit_view; drop table if exists edit_rows; drop table if exists "
                       "edit_nokey; drop table if exists edit_side");
        ExecSql(other, "create table edit_rows (id int primary key, name varchar(20), note varchar(20) not null "
                       "default 'fresh', twice int as (id * 2) virtual)");
        ExecSql(other, "insert into edit_rows (id, name, note) values (1, 'one', 'a'), (2, 'two', ''), "
                       "(3, 'three', 'c')");
        ExecSql(other, "create table edit_nokey (a int, b int)");
        ExecSql(other, "insert into edit_nokey values (1, 1), (1, 1)");
        ExecSql(other, "create table edit_side (id int primary key, rows_id int)");
        ExecSql(other, "insert into edit_side values (1, 1)");
        ExecSql(other, "create view edit_view as select id, name from edit_rows");
    }
    void TearDown() override
    {
        ExecSql(other, "drop view if exists edit_view; drop table if exists edit_rows; drop table if exists "
                       "edit_nokey; drop table if exists edit_side");
        CloseHandle(other);
    }

    // A grid run, whose end reads the keys of its tables.
    void Run(const wxString& sql)
    {
        w.Run(sql);
        ResultEdits* edits = w.notebook->GetResultEdits();
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (std::size_t i = 0; i < edits->Count(); ++i)
                    if (!edits->RowSet(i)->decided)
                        return false;
                return true;
            },
            30000));
        RunPendingEvents(50);
    }

    ResultGridPane* Pane(std::size_t index = 0)
    {
        wxGrid* grid = w.notebook->GetGridStack()->GridAt(index);
        return grid ? dynamic_cast<ResultGridPane*>(grid->GetParent()) : nullptr;
    }

    void StartEditing(wxGrid* grid) { StartCellEditing(grid); }
    void Key(int key, int modifiers, const std::function<bool()>& done) { PressGridKey(key, modifiers, done); }

    std::string Rows()
    {
        return QueryValue(other, "select group_concat(concat_ws('|', id, ifnull(name, 'NULL'), note) order by id separator ';') "
                                 "from edit_rows");
    }

    bool Pending() { return w.notebook->GetResultEdits()->AnyPending(); }

    ResultWindows w;
    MYSQL* other = nullptr;
};

TEST_F(ResultEditsTest, ASingleTableSelectIsEditedThroughKeysAndApplyStoresIt)
{
    // Some columns only, in another order, with an expression and a
    // generated column that are shown but never written.
    Run("select name, id, upper(name) as loud, twice from edit_rows order by id");
    ResultGridPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->Editable());
    EXPECT_EQ(pane->ReasonLine(), nullptr);
    ASSERT_NE(pane->ApplyButton(), nullptr);
    EXPECT_TRUE(pane->ApplyButton()->IsShown());
    EXPECT_FALSE(pane->ApplyButton()->IsEnabled());
    wxGrid* grid = pane->Grid();
    EXPECT_TRUE(grid->IsReadOnly(0, 2));
    EXPECT_TRUE(grid->IsReadOnly(0, 3));
    EXPECT_FALSE(grid->IsReadOnly(0, 0));

    grid->SetFocus();
    grid->SetGridCursor(0, 0);
    RunPendingEvents(50);
    // F2 edits; Escape cancels the cell only.
    StartEditing(grid);
    wxUIActionSimulator().Text("uno");
    Key(WXK_ESCAPE, wxMOD_NONE, [&] { return !grid->IsCellEditControlShown(); });
    EXPECT_EQ(grid->GetCellValue(0, 0), "one");
    EXPECT_FALSE(Pending());

    StartEditing(grid);
    wxUIActionSimulator().Text("\b\b\buno");
    Key(WXK_RETURN, wxMOD_NONE, [&] { return Pending(); });
    EXPECT_EQ(grid->GetRowLabelValue(0), "1 *");

    // Ctrl+Shift+N: the name of row 2 becomes NULL.
    grid->SetFocus();
    grid->SetGridCursor(1, 0);
    Key('N', wxMOD_CONTROL | wxMOD_SHIFT, [&] { return grid->GetCellValue(1, 0) == "NULL"; });
    // Insert adds a row; the note left out takes the table's default.
    Key(WXK_INSERT, wxMOD_NONE, [&] { return grid->GetNumberRows() == 4; });
    EXPECT_EQ(grid->GetRowLabelValue(3), "NEW");
    grid->SetCellValue(3, 1, "4");
    grid->SetCellValue(3, 0, "four");
    // Delete marks row 3, Ctrl+Z takes the mark back, Delete again.
    grid->ClearSelection();
    grid->SetGridCursor(2, 1);
    Key(WXK_DELETE, wxMOD_NONE, [&] { return grid->GetRowLabelValue(2) == "3 DEL"; });
    Key('Z', wxMOD_CONTROL, [&] { return grid->GetRowLabelValue(2) == "3"; });
    Key(WXK_DELETE, wxMOD_NONE, [&] { return grid->GetRowLabelValue(2) == "3 DEL"; });

    const wxString expected =
        "DELETE FROM `orrery_demo`.`edit_rows` WHERE `id` <=> '3' AND `name` <=> 'three' AND `twice` <=> '6';\n"
        "UPDATE `orrery_demo`.`edit_rows` SET `name` = 'uno' WHERE `id` <=> '1' AND `name` <=> 'one';\n"
        "UPDATE `orrery_demo`.`edit_rows` SET `name` = NULL WHERE `id` <=> '2' AND `name` <=> 'two';\n"
        "INSERT INTO `orrery_demo`.`edit_rows` (`name`, `id`) VALUES ('four', '4');\n";
    EXPECT_EQ(pane->PendingPane()->GetValue(), expected);
    EXPECT_TRUE(pane->ApplyButton()->IsEnabled());
    SaveScreenshot("result_edits_pending");

    // Nothing reached the server before Apply.
    EXPECT_EQ(Rows(), "1|one|a;2|two|;3|three|c");
    grid->SetFocus();
    Key(WXK_RETURN, wxMOD_CONTROL, [&] { return !Pending() && !w.connection->Busy(); });
    RunPendingEvents(50);
    EXPECT_EQ(Rows(), "1|uno|a;2|NULL|;4|four|fresh") << "checked from another session";
    // What the server stored shows: the deleted row gone, the new row's
    // generated value read back.
    ASSERT_EQ(grid->GetNumberRows(), 3);
    EXPECT_EQ(grid->GetCellValue(0, 0), "uno");
    EXPECT_EQ(grid->GetCellValue(1, 0), "NULL");
    EXPECT_EQ(grid->GetCellValue(2, 0), "four");
    EXPECT_EQ(grid->GetCellValue(2, 3), "8");
    EXPECT_EQ(grid->GetRowLabelValue(2), "3");
    EXPECT_EQ(pane->EditNote()->GetLabel(), "Applied 4 statements.");
    // The run's pages (export, copy) hold the same rows.
    const auto& page = *w.notebook->GetPages().front();
    ASSERT_EQ(page.rows, 3);
    EXPECT_EQ(page.Cell(static_cast<std::size_t>(3 * page.cols)), "four");
    const wxString log = w.queryLog->GetText();
    EXPECT_NE(log.Find("UPDATE `orrery_demo`.`edit_rows` SET `name` = 'uno'"), wxNOT_FOUND);
    EXPECT_NE(log.Find("COMMIT"), wxNOT_FOUND);
}

TEST_F(ResultEditsTest, ResultsThatAreNoTableRowsAreReadOnlyAndSayWhy)
{
    struct Case {
        const char* sql;
        const char* reason;
    };
    const Case cases[] = {
        {"select r.id, s.id from edit_rows r join edit_side s on s.rows_id = r.id",
         "Read-only: the result's columns come from more than one table"},
        {"select a.id, b.name from edit_rows a join edit_rows b on b.id = a.id + 1",
         "Read-only: the result's columns come from more than one table"},
        {"select id, name from edit_rows union all select id, name from edit_rows",
         "Read-only: the result's columns come from no table"},
        {"select * from edit_nokey", "Read-only: table `edit_nokey` has no primary key and no unique key of NOT "
                                     "NULL columns"},
        {"select name, note from edit_rows", "Read-only: the result has no primary key of table `edit_rows`"},
        {"select id + 0 as id, name from edit_rows", "Read-only: the result has no primary key of table `edit_rows`"},
        {"select * from edit_view", "Read-only: `edit_view` is a view"},
        {"select upper(name) from edit_rows", "Read-only: the result's columns come from no table"},
        {"show databases", "Read-only: the result comes from the server's catalogue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Run(c.sql);
        ResultGridPane* pane = Pane();
        ASSERT_NE(pane, nullptr);
        EXPECT_FALSE(pane->Editable());
        ASSERT_NE(pane->ReasonLine(), nullptr);
        EXPECT_TRUE(pane->ReasonLine()->IsShown());
        EXPECT_EQ(pane->ReasonLine()->GetLabel(), c.reason);
        EXPECT_EQ(pane->ApplyButton(), nullptr);
        const wxString before = pane->Grid()->GetCellValue(0, 0);
        const int rows = pane->Grid()->GetNumberRows();
        pane->AddRow();
        pane->Grid()->SetCellValue(0, 0, "9");
        EXPECT_FALSE(Pending());
        EXPECT_EQ(pane->Grid()->GetCellValue(0, 0), before);
        EXPECT_EQ(pane->Grid()->GetNumberRows(), rows);
    }
    SaveScreenshot("result_edits_read_only");
}

TEST_F(ResultEditsTest, EditsOutliveTheGridTheStackDropsAndMakesAgain)
{
    // Enough row sets for the first to scroll far out of view.
    wxString sql;
    for (int i = 0; i < 40; ++i)
        sql += "select id, name from edit_rows;\n";
    Run(sql);
    GridStack* stack = w.notebook->GetGridStack();
    ASSERT_EQ(stack->Count(), 40u);
    ResultGridPane* pane = Pane(0);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->Editable());
    pane->Grid()->SetCellValue(1, 1, "kept");
    ASSERT_TRUE(Pending());
    const wxString statements = pane->PendingPane()->GetValue();
    EXPECT_EQ(statements,
              "UPDATE `orrery_demo`.`edit_rows` SET `name` = 'kept' WHERE `id` <=> '2' AND `name` <=> 'two';\n");

    // The focus elsewhere: a grid holding it is kept.
    w.queryLog->SetFocus();
    RunPendingEvents(20);
    stack->ShowGrid(39);
    RunPendingEvents(20);
    ASSERT_EQ(stack->GridAt(0), nullptr) << "the first grid was not dropped";
    ASSERT_NE(stack->ShowGrid(0), nullptr);
    RunPendingEvents(20);
    pane = Pane(0);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->Editable());
    EXPECT_EQ(pane->Grid()->GetCellValue(1, 1), "kept");
    EXPECT_EQ(pane->Grid()->GetRowLabelValue(1), "2 *");
    EXPECT_EQ(pane->PendingPane()->GetValue(), statements);
    EXPECT_TRUE(Pending());
    // Another row set of the same run is edited on its own.
    ASSERT_NE(Pane(1), nullptr);
    ASSERT_NE(Pane(1)->PendingPane(), nullptr);
    EXPECT_FALSE(Pane(1)->PendingPane()->IsShown());
    EXPECT_TRUE(Pane(1)->PendingPane()->GetValue().empty());
}

TEST_F(ResultEditsTest, NewRowsWhoseKeyTheServerNumbersAreReadBackByTheirNumbers)
{
    ExecSql(other, "drop table if exists edit_numbered; create table edit_numbered (id int auto_increment primary "
                   "key, name varchar(20), note varchar(20) not null default 'fresh') auto_increment = 41; "
                   "insert into edit_numbered (name) values ('first')");
    // An expression beside the table's columns is shown, never read from the table.
    Run("select id, name, concat('#', name) as tag, note from edit_numbered");
    ResultGridPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->Editable());
    // Three rows with the key left out, the middle one deleted again before
    // Apply; and a row changed.
    for (const char* name : {"second", "dropped", "third"}) {
        pane->AddRow();
        pane->Grid()->SetCellValue(pane->Grid()->GetNumberRows() - 1, 1, name);
    }
    pane->Grid()->ClearSelection();
    pane->Grid()->SetGridCursor(2, 0);
    pane->DeleteSelectedRows();
    pane->Grid()->SetCellValue(0, 1, "first, changed");
    pane->ApplyEdits();
    ASSERT_TRUE(WaitUntil([&] { return !w.connection->Busy() && !Pending(); }, 30000));
    RunPendingEvents(50);
    EXPECT_EQ(QueryValue(other, "select group_concat(id, name order by id) from edit_numbered"),
              "41first, changed,42second,43third");
    wxGrid* grid = pane->Grid();
    ASSERT_EQ(grid->GetNumberRows(), 3);
    const struct {
        int row;
        const char* id;
        const char* name;
    } shown[] = {{0, "41", "first, changed"}, {1, "42", "second"}, {2, "43", "third"}};
    for (const auto& row : shown) {
        EXPECT_EQ(grid->GetCellValue(row.row, 0), row.id);
        EXPECT_EQ(grid->GetCellValue(row.row, 1), row.name);
        // The table's default, as stored.
        EXPECT_EQ(grid->GetCellValue(row.row, 3), "fresh");
    }
    EXPECT_EQ(pane->EditNote()->GetLabel(), "Applied 3 statements.");
    ExecSql(other, "drop table edit_numbered");
}

TEST_F(ResultEditsTest, InATransactionTheUserOpenedApplyDoesNotCommit)
{
    Run("start transaction; select id, name from edit_rows order by id");
    ResultGridPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->Editable());
    EXPECT_EQ(pane->EditNote()->GetLabel(), "Pending changes: none - a transaction is open on this connection: Apply "
                                            "runs inside it and does not commit");
    pane->Grid()->SetCellValue(0, 1, "inside");
    pane->ApplyEdits();
    ASSERT_TRUE(WaitUntil([&] { return !w.connection->Busy() && !Pending(); }, 30000));
    RunPendingEvents(50);
    EXPECT_EQ(pane->EditNote()->GetLabel(), "Applied inside the open transaction: nothing is committed until it is.");
    EXPECT_EQ(pane->Grid()->GetCellValue(0, 1), "inside");
    EXPECT_EQ(Rows(), "1|one|a;2|two|;3|three|c") << "another session sees nothing before the commit";
    w.Run("rollback");
    EXPECT_EQ(Rows(), "1|one|a;2|two|;3|three|c");
}

TEST_F(ResultEditsTest, ARowChangedMeanwhileRollsBackAndKeepsTheEdits)
{
    Run("select id, name from edit_rows order by id");
    ResultGridPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->Editable());
    // Sorted descending: the grid's rows are not the result's.
    pane->ClickColumnLabel(0);
    pane->ClickColumnLabel(0);
    ASSERT_TRUE(WaitUntil([&] { return !pane->Working(); }, 30000));
    RunPendingEvents(20);
    ASSERT_EQ(pane->Grid()->GetCellValue(0, 0), "3");
    pane->Grid()->SetCellValue(0, 1, "mine");
    pane->Grid()->SetCellValue(1, 1, "mine too");
    EXPECT_EQ(pane->PendingPane()->GetValue(),
              "UPDATE `orrery_demo`.`edit_rows` SET `name` = 'mine too' WHERE `id` <=> '2' AND `name` <=> 'two';\n"
              "UPDATE `orrery_demo`.`edit_rows` SET `name` = 'mine' WHERE `id` <=> '3' AND `name` <=> 'three';\n");
    ExecSql(other, "update edit_rows set name = 'theirs' where id = 2");
    pane->ApplyEdits();
    ASSERT_TRUE(WaitUntil([&] { return !w.connection->Busy(); }, 30000));
    RunPendingEvents(50);
    EXPECT_EQ(pane->EditNote()->GetLabel(), "Nothing was applied: row 2 changed by someone else since it was read.");
    EXPECT_TRUE(Pending());
    EXPECT_EQ(Rows(), "1|one|a;2|theirs|;3|three|c");
    // The row it failed on is the one selected (grid row 1 in this order).
    EXPECT_EQ(pane->Grid()->GetGridCursorRow(), 1);
    EXPECT_EQ(pane->Grid()->GetCellValue(0, 1), "mine");
    pane->DiscardEdits();
    EXPECT_FALSE(Pending());
    EXPECT_EQ(pane->Grid()->GetCellValue(0, 1), "three");
}

// An Apply on the Result page is one entry of the run history, as on a data
// page: what it sent, and the reason when it was refused.
TEST_F(ResultEditsTest, ApplyIsRecordedInTheHistory)
{
    TempDir folder;
    const std::string path = folder.File("history.sqlite");
    auto recorder = std::make_unique<HistoryRecorder>(path, [](const std::string&) {});
    Run("select id, name from edit_rows order by id");
    ResultGridPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->Editable());
    pane->Grid()->SetCellValue(0, 1, "kept");
    pane->ApplyEdits();
    ASSERT_TRUE(WaitUntil([&] { return !w.connection->Busy() && !Pending(); }, 30000));
    pane->Grid()->SetCellValue(1, 1, "lost");
    ExecSql(other, "delete from edit_rows where id = 2");
    pane->ApplyEdits();
    ASSERT_TRUE(WaitUntil([&] { return !w.connection->Busy(); }, 30000));
    RunPendingEvents(50);
    ASSERT_TRUE(recorder->WaitWritten(20000));
    recorder.reset();

    ExpectKeptThenRefusedApply(path, "edit_rows");
}

// After an Apply of changes only, no cell keeps its mark (as seen on the
// screen): the grid keeps the look of the cell it drew last, the cursor's,
// the one just typed into.
TEST_F(ResultEditsTest, NoMarkStaysAfterAnApplyOfChangesOnly)
{
    Run("select id, name from edit_rows order by id");
    ResultGridPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->Editable());
    wxGrid* grid = pane->Grid();
    grid->SetCellValue(0, 1, "uno");
    grid->SetCellValue(1, 1, "dos");
    grid->ClearSelection();
    grid->SetGridCursor(0, 1);
    const Palette& palette = CurrentPalette();
    auto fill = [&](int row, int col) {
        wxColour shown;
        ScreenTextContrast(grid->GetGridWindow(), grid->CellToRect(row, col).Deflate(2), &shown);
        return shown;
    };
    ASSERT_TRUE(WaitUntil([&] { return fill(0, 1) == palette.gridChangedBackground; }, 3000))
        << "marked before Apply";
    pane->ApplyEdits();
    ASSERT_TRUE(WaitUntil([&] { return !w.connection->Busy() && !Pending(); }, 30000));
    RunPendingEvents(50);
    ASSERT_EQ(grid->GetCellValue(0, 1), "uno");
    EXPECT_EQ(grid->GetRowLabelValue(0), "1");
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(WaitUntil([&] { return fill(row, 1) == palette.gridBackground; }, 3000))
            << fill(row, 1).GetAsString(wxC2S_HTML_SYNTAX);
        EXPECT_NE(grid->GetCellFont(row, 1).GetWeight(), wxFONTWEIGHT_BOLD);
    }
    SaveScreenshot("result_edits_applied");
}

// The keys of a result's table are read only when its rows could be
// written: a result of the server's catalogue, or of no table, needs no
// reads. Counted by the server on the run's own session.
TEST_F(ResultEditsTest, ResultsReadOnlyByTheirOriginReadNoKeys)
{
    auto selects = [&] {
        EXPECT_TRUE(w.connection->WaitIdle(30000));
        RunPendingEvents(20);
        EXPECT_TRUE(w.connection->WaitIdle(30000));
        return std::stoll(QueryValue(w.handle, "select variable_value from information_schema.session_status "
                                               "where variable_name = 'COM_SELECT'"));
    };
    // The selects a run sends of its own, beside its statement's.
    long long before = selects();
    w.Run("do 1");
    const long long ofTheRun = selects() - before;
    struct Case {
        const char* sql;
        long long selects;  // the statement's own, and the reads of its keys
    };
    const Case cases[] = {
        {"desc edit_rows", 0},
        {"show databases", 0},
        {"show columns from edit_rows", 0},
        {"select table_name from information_schema.tables limit 1", 1},
        {"select * from performance_schema.setup_consumers", 1},
        {"select 1 as one", 1},
        // Rows of a table: the collation of its text column (for sorting),
        // the session's literals, then the table's facts.
        {"select id, name from edit_rows", 1 + 1 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        before = selects();
        Run(c.sql);
        EXPECT_EQ(selects() - before - ofTheRun, c.selects);
    }
}

}  // namespace
