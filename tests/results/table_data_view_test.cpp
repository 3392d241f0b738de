#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/uiaction.h>

#include "history/history_recorder.h"
#include "results/data_grid_table.h"
#include "results/grid_stack.h"
#include "results/pending_edits.h"
#include "results/result_edits.h"
#include "results/result_grid_pane.h"
#include "results/table_data_view.h"
#include "tests/results/apply_history.h"
#include "tests/results/result_windows.h"
#include "tests/support/expect_box.h"
#include "tests/support/grid_keys.h"
#include "tests/support/temp_folder.h"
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

    TableDataView* Open(const char* table)
    {
        auto* view = new TableDataView(w.notebook, w.connection.get(), w.queryLog,
                                       wxString::FromUTF8(TestServerParams().db), table);
        w.notebook->AddPage(view, table, true);
        EXPECT_TRUE(view->Reload());
        EXPECT_TRUE(WaitUntil([view] { return !view->Loading(); }, 30000));
        RunPendingEvents(50);
        return view;
    }

    void StartEditing(wxGrid* grid) { StartCellEditing(grid); }
    void Key(int key, int modifiers, const std::function<bool()>& done) { PressGridKey(key, modifiers, done); }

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
    wxUIActionSimulator().Text("\b\b\buno");
    Key(WXK_RETURN, wxMOD_NONE, [&] { return view->HasPendingEdits(); });
    EXPECT_EQ(grid->GetRowLabelValue(0), "1 *");

    // Ctrl+Shift+N: the empty note of row 2 becomes NULL.
    grid->SetFocus();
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
    EXPECT_EQ(grid->GetRowLabelValue(2), "3 *");

    const wxString expected =
        "UPDATE `orrery_demo`.`data_gui` SET `name` = 'uno' WHERE `id` <=> '1' AND `name` <=> 'one';\n"
        "UPDATE `orrery_demo`.`data_gui` SET `note` = NULL WHERE `id` <=> '2' AND `note` <=> '';\n"
        "UPDATE `orrery_demo`.`data_gui` SET `data` = X'FF00' WHERE `id` <=> '3' AND `data` <=> X'02';\n"
        "INSERT INTO `orrery_demo`.`data_gui` (`id`, `name`) VALUES ('4', 'four');\n";
    EXPECT_EQ(view->PendingPane()->GetValue(), expected);
    SaveScreenshot("table_data_pending");

    grid->SetFocus();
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

// After Apply only the rows it touched are read again, by key: the values the
// server stored show, the other rows stay as they were read, and the user's
// place is kept.
TEST_F(DataViewTest, AfterApplyTheTouchedRowsAreReadAgainByKey)
{
    ExecSql(other, "drop table if exists data_reread");
    ExecSql(other, "create table data_reread (id int auto_increment primary key, name varchar(20), tag "
                   "varchar(30), stamp timestamp not null default '2000-01-01 00:00:00' on update "
                   "current_timestamp)");
    ExecSql(other, "create trigger data_reread_bi before insert on data_reread for each row "
                   "set new.tag = concat('i-', new.name)");
    ExecSql(other, "insert into data_reread (name) select concat('n', seq) from seq_1_to_300");
    ExecSql(other, "update data_reread set tag = 'read', stamp = '2000-01-01 00:00:00'");
    ExecSql(other, "create trigger data_reread_bu before update on data_reread for each row "
                   "set new.tag = concat('u-', new.name)");
    TableDataView* view = Open("data_reread");
    wxGrid* grid = view->Grid();
    ASSERT_EQ(grid->GetNumberRows(), 300);

    const int added = view->Table()->GetNumberRows();
    view->AddRow();                       // AUTO_INCREMENT: found by the id it was given
    grid->SetCellValue(added, 1, "new");
    grid->MakeCellVisible(250, 1);
    grid->SetGridCursor(150, 1);
    grid->SelectRow(150);
    RunPendingEvents(50);
    int scrollX = 0;
    int scrollY = 0;
    grid->GetViewStart(&scrollX, &scrollY);
    ASSERT_GT(scrollY, 0);

    // Row 11 changes meanwhile; nothing of this page touches it.
    ExecSql(other, "update data_reread set name = 'theirs' where id = 11");
    grid->SetCellValue(150, 1, "mine");   // the trigger and ON UPDATE answer
    grid->SetCellValue(19, 0, "5000");    // a changed key: found by its new value
    grid->SetCellValue(19, 1, "moved");
    const size_t logBefore = w.queryLog->GetText().length();
    view->Apply();
    ASSERT_TRUE(WaitUntil([&] { return !view->Applying() && !view->Loading(); }, 30000));
    RunPendingEvents(50);

    EXPECT_FALSE(view->HasPendingEdits());
    EXPECT_EQ(grid->GetNumberRows(), 301);
    EXPECT_EQ(grid->GetCellValue(150, 1), "mine");
    EXPECT_EQ(grid->GetCellValue(150, 2), "u-mine");
    EXPECT_NE(grid->GetCellValue(150, 3), "2000-01-01 00:00:00");
    EXPECT_EQ(grid->GetCellValue(19, 0), "5000");
    EXPECT_EQ(grid->GetCellValue(19, 2), "u-moved");
    // Inserted after the key 5000 was written: numbered after it.
    EXPECT_EQ(grid->GetCellValue(300, 0), "5001");
    EXPECT_EQ(grid->GetCellValue(300, 2), "i-new");
    EXPECT_EQ(grid->GetRowLabelValue(300), "301");
    // Not read again: the page still shows what it read.
    EXPECT_EQ(grid->GetCellValue(10, 1), "n11");
    EXPECT_EQ(grid->GetCellValue(151, 2), "read");
    const wxString log = w.queryLog->GetText().Mid(logBefore);
    EXPECT_EQ(log.Find("SELECT * FROM"), wxNOT_FOUND) << log;
    EXPECT_NE(log.Find("WHERE `id` <=> '5000'"), wxNOT_FOUND) << log;
    // The user's place.
    int nowX = 0;
    int nowY = 0;
    grid->GetViewStart(&nowX, &nowY);
    EXPECT_EQ(nowY, scrollY);
    EXPECT_EQ(grid->GetGridCursorRow(), 150);
    const wxArrayInt selected = grid->GetSelectedRows();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], 150);
    EXPECT_EQ(view->StatusText(), "301 rows shown of 301");

    // Deleted rows go; the rows below move up with the cursor on its row.
    grid->ClearSelection();
    grid->SetGridCursor(2, 0);
    view->DeleteSelectedRows();
    grid->SetGridCursor(150, 1);
    grid->SetCellValue(150, 1, "again");
    view->Apply();
    ASSERT_TRUE(WaitUntil([&] { return !view->Applying() && !view->Loading(); }, 30000));
    RunPendingEvents(50);
    EXPECT_EQ(grid->GetNumberRows(), 300);
    EXPECT_EQ(grid->GetCellValue(2, 0), "4");
    EXPECT_EQ(grid->GetGridCursorRow(), 149);
    EXPECT_EQ(grid->GetCellValue(149, 2), "u-again");
    EXPECT_EQ(QueryValue(other, "select count(*) from data_reread"), "300");
    SaveScreenshot("table_data_reread");
    ExecSql(other, "drop table data_reread");
}

// A row stored under another key than the one sent (a trigger's) is not lost
// from the page: every row is read again instead.
TEST_F(DataViewTest, AnAddedRowStoredUnderAnotherKeyIsFoundByReadingEverythingAgain)
{
    ExecSql(other, "drop table if exists data_rekey");
    ExecSql(other, "create table data_rekey (id int primary key, name varchar(20))");
    ExecSql(other, "create trigger data_rekey_bi before insert on data_rekey for each row set new.id = new.id + 1000");
    ExecSql(other, "insert into data_rekey values (1, 'one')");
    TableDataView* view = Open("data_rekey");
    wxGrid* grid = view->Grid();
    view->AddRow();
    grid->SetCellValue(1, 0, "7");
    grid->SetCellValue(1, 1, "seven");
    const size_t logBefore = w.queryLog->GetText().length();
    view->Apply();
    ASSERT_TRUE(WaitUntil([&] { return !view->Applying() && !view->Loading(); }, 30000));
    RunPendingEvents(50);
    ASSERT_EQ(grid->GetNumberRows(), 2);
    EXPECT_EQ(grid->GetCellValue(1, 0), "1007");
    EXPECT_EQ(grid->GetCellValue(1, 1), "seven");
    // The log in the order things were sent: Apply's statements, then the read.
    const wxString log = w.queryLog->GetText().Mid(logBefore);
    ASSERT_NE(log.Find("SELECT * FROM"), wxNOT_FOUND) << log;
    EXPECT_LT(log.Find("COMMIT"), log.Find("SELECT * FROM")) << log;
    ExecSql(other, "drop table data_rekey");
}

// Every Apply goes into the run history, the statements it sent with it, and
// one that was refused with its reason.
TEST_F(DataViewTest, ApplyIsRecordedInTheHistory)
{
    TempDir folder;
    const std::string path = folder.File("history.sqlite");
    auto recorder = std::make_unique<HistoryRecorder>(path, [](const std::string&) {});
    TableDataView* view = Open("data_gui");
    view->Grid()->SetCellValue(0, 1, "kept");
    view->Apply();
    ASSERT_TRUE(WaitUntil([&] { return !view->Applying() && !view->Loading(); }, 30000));
    view->Grid()->SetCellValue(1, 1, "lost");
    ExecSql(other, "delete from data_gui where id = 2");
    view->Apply();
    ASSERT_TRUE(WaitUntil([&] { return !view->Applying(); }, 30000));
    ASSERT_TRUE(recorder->WaitWritten(20000));
    recorder.reset();

    ExpectKeptThenRefusedApply(path, "data_gui");
}

// A connection running something else refuses an Apply from either page in
// the same words, and nothing is sent.
TEST_F(DataViewTest, BothPagesRefuseABusyConnectionAlike)
{
    TableDataView* view = Open("data_gui");
    view->Grid()->SetCellValue(0, 1, "while busy");
    w.Run("select id, name from data_gui order by id");
    ResultEdits* edits = w.notebook->GetResultEdits();
    ASSERT_TRUE(WaitUntil([&] { return edits->Count() == 1 && edits->RowSet(0)->decided; }, 30000));
    RunPendingEvents(50);
    wxGrid* grid = w.notebook->GetGridStack()->GridAt(0);
    auto* pane = grid ? dynamic_cast<ResultGridPane*>(grid->GetParent()) : nullptr;
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->Editable());
    pane->Grid()->SetCellValue(1, 1, "while busy too");
    const std::string before = Rows();

    w.connection->SetBusy(true);
    struct Case {
        const char* page;
        std::function<void()> apply;
    };
    const Case cases[] = {
        {"data page", [&] { view->Apply(); }},
        {"Result page", [&] { pane->ApplyEdits(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        wxTEST_DIALOG(c.apply(), ExpectBox("A statement is still running on this connection.", "Message", wxID_OK));
    }
    w.connection->SetBusy(false);
    RunPendingEvents(100);
    EXPECT_FALSE(view->Applying());
    EXPECT_TRUE(view->HasPendingEdits());
    EXPECT_TRUE(edits->AnyPending());
    EXPECT_EQ(Rows(), before);
}

}  // namespace
