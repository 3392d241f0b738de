/*
 * Checks the editable table view, from the SQL text it builds to edits typed into the grid and
 * stored on the server. The first two tests call the text helpers and PendingEdits directly,
 * without a window. The DataViewTest fixture opens a TableDataView in a notebook over real tables
 * and uses two connections: the view works through w.connection, while other creates the tables,
 * plays a second user and reads back what was stored. Reading and applying go on while events are
 * handled, so a test waits until Loading() or Applying() is false before it looks at the result.
 * Edits stay pending on the client until they are applied.
 */
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/uiaction.h>

#include "results/data_grid_table.h"
#include "results/pending_edits.h"
#include "results/table_data_view.h"
#include "tests/results/result_windows.h"
#include "tests/support/wx_print.h"

namespace {

TEST(DataSelectStatementTest, FilterOrderAndLimit)
{
    // A backtick inside a name is doubled, so d`b cannot end its own quoting.
    EXPECT_EQ(DataSelectStatement("d`b", "t", "", "", false, 1000), "SELECT * FROM `d``b`.`t` LIMIT 1000");
    // The filter is trimmed and closed with a line break; without that break its trailing "--
    // mine" comment would swallow the ORDER BY. A limit of -1 leaves out the LIMIT clause.
    EXPECT_EQ(DataSelectStatement("db", "t", "  a = 1 -- mine ", "c`x", true, -1),
              "SELECT * FROM `db`.`t` WHERE a = 1 -- mine\nORDER BY `c``x` DESC");
    EXPECT_EQ(DataSelectStatement("db", "t", "", "c", false, 5), "SELECT * FROM `db`.`t` ORDER BY `c` LIMIT 5");
    long long limit = 0;
    // Spaces around the word do not matter, and "all" is stored as -1, the value for which
    // DataSelectStatement writes no limit. A negative number typed by the user is refused and not
    // taken for it.
    EXPECT_TRUE(ParseRowLimit(" all ", &limit));
    EXPECT_EQ(limit, -1);
    EXPECT_TRUE(ParseRowLimit("250", &limit));
    EXPECT_EQ(limit, 250);
    EXPECT_FALSE(ParseRowLimit("-3", &limit));
    EXPECT_FALSE(ParseRowLimit("ten", &limit));
    EXPECT_EQ(RowsShownText(1000, 1000000), "1000 rows shown of 1000000");
    // A total of -1 means that it is not known, so the text leaves out the "of" part.
    EXPECT_EQ(RowsShownText(1000, -1), "1000 rows");
    std::string bytes;
    EXPECT_TRUE(BytesFromHex("0x00ff", &bytes));
    // The length is given because the first byte is zero and would end the literal.
    EXPECT_EQ(bytes, std::string("\x00\xFF", 2));
    // Two digits make a byte, so an odd count is refused, and so is a value without the 0x prefix.
    EXPECT_FALSE(BytesFromHex("0x0", &bytes));
    EXPECT_FALSE(BytesFromHex("12", &bytes));
    EXPECT_EQ(HexText(std::string("\x00\xFF", 2)), "0x00FF");
}

TEST(PendingEditsTest, UndoTakesBackOneChangeAtATimeAndAValueReadAgainIsNoChange)
{
    PendingEdits edits;
    // Three rows count as read from the server, at indexes 0 to 2, so the first added row gets
    // index 3.
    edits.Reset(3);
    const CellValue read = CellValue::Of("a");
    // The last argument is the value as read. It stays the same over both edits, because a change
    // is judged against what the server sent and not against the previous edit.
    edits.SetCell(0, 1, CellValue::Of("b"), read);
    edits.SetCell(0, 1, CellValue::Of("c"), read);
    EXPECT_EQ(edits.ValueOf(0, 1)->bytes, "c");
    EXPECT_EQ(edits.AddRow(), 3);
    edits.SetCell(3, 0, CellValue::Null(), CellValue::Null());  // an added row takes NULL as typed
    // A null pointer would mean that nothing is pending for the cell; a typed NULL is a value of
    // its own and has to be found.
    ASSERT_NE(edits.ValueOf(3, 0), nullptr);
    // Both rows are marked in one call and so form one step for Undo().
    edits.MarkDeleted({1, 2});
    EXPECT_TRUE(edits.IsDeleted(2));

    EXPECT_TRUE(edits.Undo());  // the deletions
    EXPECT_FALSE(edits.IsDeleted(1));
    EXPECT_TRUE(edits.Undo());  // the added row's cell
    EXPECT_TRUE(edits.Undo());  // the added row
    EXPECT_EQ(edits.Rows(), 3);
    EXPECT_TRUE(edits.Undo());  // "c" back to "b"
    EXPECT_EQ(edits.ValueOf(0, 1)->bytes, "b");
    // Typing the original value removes the change but is itself a step, so the next Undo() brings
    // "b" back.
    edits.SetCell(0, 1, read, read);  // the value read: no change left
    EXPECT_FALSE(edits.IsChanged(0));
    EXPECT_TRUE(edits.Undo());
    EXPECT_EQ(edits.ValueOf(0, 1)->bytes, "b");
    // Takes back the first edit, the last step left, after which Undo() returns false.
    EXPECT_TRUE(edits.Undo());
    EXPECT_TRUE(edits.Empty());
    EXPECT_FALSE(edits.Undo());
}

class DataViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        other = ConnectTestHandle(TestServerParams().db);
        ASSERT_NE(other, nullptr);
        // A test run that broke off may have left its tables behind, and the CREATE statements
        // would then fail.
        ExecSql(other, "drop table if exists data_gui; drop table if exists data_gui_nokey");
        ExecSql(other, "create table data_gui (id int primary key, name varchar(20), data varbinary(8), note "
                       "varchar(20) null, stamp timestamp not null default current_timestamp on update "
                       "current_timestamp)");
        // Row 1 has a NULL note and row 2 an empty one, so the tests can tell whether the view
        // keeps the two apart.
        ExecSql(other, "insert into data_gui (id, name, data, note) values (1, 'one', 0x01, NULL), "
                       "(2, 'two', NULL, ''), (3, 'three', 0x02, 'x')");
        ExecSql(other, "create table data_gui_nokey (a int, b int)");
        // Two equal rows in a table without a key: no WHERE clause could pick out just one of
        // them.
        ExecSql(other, "insert into data_gui_nokey values (1, 1), (1, 1)");
    }
    void TearDown() override
    {
        ExecSql(other, "drop table if exists data_gui; drop table if exists data_gui_nokey");
        CloseHandle(other);
    }

    // Returns a view whose first read has ended. The notebook is its parent and deletes it, so a
    // test must not.
    TableDataView* Open(const char* table)
    {
        auto* view = new TableDataView(w.notebook, w.connection.get(), nullptr, w.queryLog,
                                       wxString::FromUTF8(TestServerParams().db), table);
        w.notebook->AddPage(view, table, true);
        EXPECT_TRUE(view->Reload());
        EXPECT_TRUE(WaitUntil([view] { return !view->Loading(); }, 30000));
        RunPendingEvents(50);
        return view;
    }

    // F2 opens the cell's editor, which takes the keys from then on (without
    // a window manager the focus is moved to it here).
    void StartEditing(wxGrid* grid)
    {
        Key(WXK_F2, wxMOD_NONE, [&] { return grid->IsCellEditControlShown(); });
        // wxGrid hands out the editor with a reference added, which the DecRef() below gives back.
        // The grid holds its own, so the control can still be used after that.
        wxGridCellEditor* editor = grid->GetCellEditor(grid->GetGridCursorRow(), grid->GetGridCursorCol());
        wxWindow* control = editor->GetControl();
        editor->DecRef();
        if (!WaitUntil([&] { return wxWindow::FindFocus() == control; }, 1000))
            control->SetFocus();
        EXPECT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == control; }));
    }

    // A simulated key arrives later through the event queue, so its effect is waited for. The
    // condition should be false before the key is sent; otherwise the wait ends at once and proves
    // nothing.
    void Key(int key, int modifiers, const std::function<bool()>& done)
    {
        wxUIActionSimulator().Char(key, modifiers);
        EXPECT_TRUE(WaitUntil(done)) << "key " << key;
    }

    // Reads the stored rows through the second connection, so only committed changes are seen.
    // concat_ws skips NULL arguments, which would shift the fields, so data and note are replaced
    // by the word: row 1 gives 1|one|01|NULL. The stamp is left out because it changes with time.
    std::string Rows()
    {
        return QueryValue(other, "select group_concat(concat_ws('|', id, name, ifnull(hex(data), 'NULL'), "
                                 "ifnull(note, 'NULL')) order by id separator ';') from data_gui");
    }

    ResultWindows w;
    MYSQL* other = nullptr;
};

TEST_F(DataViewTest, EditsThroughKeysShowTheirStatementsAndApplyInOneGo)
{
    TableDataView* view = Open("data_gui");
    wxGrid* grid = view->Grid();
    EXPECT_EQ(view->ReadOnlyReason(), "");
    EXPECT_EQ(view->StatusText(), "3 rows shown of 3");
    EXPECT_EQ(grid->GetCellValue(0, 3), "NULL");
    EXPECT_EQ(grid->GetCellValue(1, 3), "");
    EXPECT_EQ(grid->GetCellValue(0, 2), "0x01");

    grid->SetFocus();
    grid->SetGridCursor(0, 1);
    RunPendingEvents(50);
    // F2 edits; Escape cancels the cell only.
    StartEditing(grid);
    wxUIActionSimulator().Text("uno");
    Key(WXK_ESCAPE, wxMOD_NONE, [&] { return !grid->IsCellEditControlShown(); });
    EXPECT_EQ(grid->GetCellValue(0, 1), "one");
    EXPECT_FALSE(view->HasPendingEdits());

    StartEditing(grid);
    // The editor opens with the old text, and three backspaces remove "one" before the new name is
    // typed.
    wxUIActionSimulator().Text("\b\b\buno");
    Key(WXK_RETURN, wxMOD_NONE, [&] { return view->HasPendingEdits(); });
    EXPECT_EQ(grid->GetRowLabelValue(0), "1 *");

    // Ctrl+Shift+N: the empty note of row 2 becomes NULL.
    grid->SetFocus();
    // The shortcut works on the cell under the cursor, so the cursor is set before the key.
    grid->SetGridCursor(1, 3);
    Key('N', wxMOD_CONTROL | wxMOD_SHIFT, [&] { return grid->GetCellValue(1, 3) == "NULL"; });
    // A binary value is typed as hexadecimal.
    grid->SetGridCursor(2, 2);
    grid->SetCellValue(2, 2, "0xFF00");
    // Insert adds a row; only what is typed goes into the INSERT.
    Key(WXK_INSERT, wxMOD_NONE, [&] { return grid->GetNumberRows() == 4; });
    EXPECT_EQ(grid->GetRowLabelValue(3), "NEW");
    grid->SetCellValue(3, 0, "4");
    grid->SetCellValue(3, 1, "four");
    // Delete marks row 3, Ctrl+Z takes the mark back, Delete again.
    grid->ClearSelection();
    grid->SetGridCursor(2, 0);
    Key(WXK_DELETE, wxMOD_NONE, [&] { return grid->GetRowLabelValue(2) == "3 DEL"; });
    Key('Z', wxMOD_CONTROL, [&] { return grid->GetRowLabelValue(2) != "3 DEL"; });
    // Undo took back only the mark. The 0xFF00 edit made before it is still pending, so row 3
    // stays changed and appears below as an UPDATE, not a DELETE.
    EXPECT_EQ(grid->GetRowLabelValue(2), "3 *");

    // The WHERE clause names the key and the old value of the changed column, so an UPDATE finds
    // no row if someone else changed that value. The operator <=> also matches NULL, where = would
    // not. Changed rows come first, added rows last.
    const wxString expected =
        "UPDATE `orrery_demo`.`data_gui` SET `name` = 'uno' WHERE `id` <=> '1' AND `name` <=> 'one';\n"
        "UPDATE `orrery_demo`.`data_gui` SET `note` = NULL WHERE `id` <=> '2' AND `note` <=> '';\n"
        "UPDATE `orrery_demo`.`data_gui` SET `data` = 0xFF00 WHERE `id` <=> '3' AND `data` <=> 0x02;\n"
        "INSERT INTO `orrery_demo`.`data_gui` (`id`, `name`) VALUES ('4', 'four');\n";
    EXPECT_EQ(view->PendingPane()->GetValue(), expected);
    SaveScreenshot("table_data_pending");

    grid->SetFocus();
    // After a successful apply the rows are read again, so the wait covers the edits, the applying
    // and the new read. Stopping earlier could compare the grid with old rows.
    Key(WXK_RETURN, wxMOD_CONTROL, [&] { return !view->HasPendingEdits() && !view->Applying() && !view->Loading(); });
    EXPECT_EQ(Rows(), "1|uno|01|NULL;2|two|NULL|NULL;3|three|FF00|x;4|four|NULL|NULL");
    EXPECT_EQ(view->StatusText(), "4 rows shown of 4");
    EXPECT_EQ(grid->GetCellValue(3, 1), "four");
    EXPECT_NE(w.queryLog->GetText().Find("COMMIT"), wxNOT_FOUND);
}

TEST_F(DataViewTest, ARowChangedMeanwhileRollsBackAndKeepsTheEdits)
{
    TableDataView* view = Open("data_gui");
    wxGrid* grid = view->Grid();
    grid->SetCellValue(0, 1, "mine");
    grid->SetCellValue(1, 1, "mine too");
    // Changes row 2 after the view has read it, so the old name in the view's UPDATE no longer
    // matches.
    ExecSql(other, "update data_gui set name = 'theirs' where id = 2");
    view->Apply();
    EXPECT_TRUE(WaitUntil([&] { return !view->Applying(); }, 30000));
    RunPendingEvents(50);
    EXPECT_EQ(view->PaneNote(), "Nothing was applied: row 2 changed by someone else since it was read.");
    EXPECT_TRUE(view->HasPendingEdits());
    // Row 1 had no conflict and still reads "one": its update was undone together with the failed
    // one.
    EXPECT_EQ(Rows(), "1|one|01|NULL;2|theirs|NULL|;3|three|02|x");
    SaveScreenshot("table_data_conflict");
    view->Discard();
    EXPECT_FALSE(view->HasPendingEdits());
}

TEST_F(DataViewTest, ATableWithoutKeyIsReadOnlyAndSaysWhy)
{
    TableDataView* view = Open("data_gui_nokey");
    EXPECT_EQ(view->ReadOnlyReason(),
              "Read-only: table `data_gui_nokey` has no primary key and no unique key of NOT NULL columns");
    EXPECT_FALSE(view->Grid()->IsEditable());
    // Adding a row needs no key, yet it is refused as well, since the whole view is read-only.
    view->AddRow();
    EXPECT_FALSE(view->HasPendingEdits());
}

TEST_F(DataViewTest, FilterOrderAndLimitRereadTheRows)
{
    TableDataView* view = Open("data_gui");
    // ChangeValue() sends no text event, so filter and limit are only filled in here; the SortBy()
    // call starts the read that uses them.
    view->FilterBox()->ChangeValue("id >= 2");
    view->LimitBox()->ChangeValue("1");
    view->SortBy(0);
    EXPECT_TRUE(WaitUntil([&] { return !view->Loading(); }, 30000));
    view->SortBy(0);  // again: descending
    EXPECT_TRUE(WaitUntil([&] { return !view->Loading(); }, 30000));
    RunPendingEvents(50);
    EXPECT_EQ(view->Grid()->GetNumberRows(), 1);
    // Rows 2 and 3 pass the filter and the limit keeps one. Ascending order would show 2, so a 3
    // proves that the second call turned the order round and that sorting is done before the
    // limit.
    EXPECT_EQ(view->Grid()->GetCellValue(0, 0), "3");
    // With a filter set, no total is given, so the text has only the count of rows shown.
    EXPECT_EQ(view->StatusText(), "1 rows");

    // A filter the server refuses: its error, and no rows left that did not match it.
    view->FilterBox()->ChangeValue("no_such_column = 1");
    // Reload() still returns true, because the read could be started; the server's refusal arrives
    // later and is shown in the pane.
    EXPECT_TRUE(view->Reload());
    EXPECT_TRUE(WaitUntil([&] { return !view->Loading(); }, 30000));
    RunPendingEvents(50);
    EXPECT_TRUE(view->PaneNote().StartsWith("Error 1054: Unknown column 'no_such_column'")) << view->PaneNote();
    EXPECT_EQ(view->Grid()->GetNumberRows(), 0);
    // After a failed read there are no rows to edit, and adding one must not create a pending
    // change either.
    view->AddRow();
    EXPECT_FALSE(view->HasPendingEdits());
}

}  // namespace
