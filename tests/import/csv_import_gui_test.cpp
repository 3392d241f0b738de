// "Import CSV..." on a real frame: the table's menu command, the dialog's
// preview and mapping, and the import's report.
#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "db/connection.h"
#include "history/history_recorder.h"
#include "history/history_store.h"
#include "import/csv_import_dlg.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/message_page.h"
#include "ui/window_ids.h"

namespace {

// What the dialog showed when it came up.
struct SeenDialog {
    // Also the flag the test waits on, since the dialog comes up some time after the command.
    bool shown = false;
    int previewRows = 0;
    wxString firstCell;
    // One number for each table column: the index of the file column that fills it, or -1 for
    // none.
    std::vector<int> mapping;
};

}  // namespace

// Stands outside the unnamed namespace because a specialization has to be declared in a namespace
// that encloses its template.
template <>
class wxExpectModal<CsvImportDlg> : public wxExpectModalBase<CsvImportDlg> {
public:
    explicit wxExpectModal(SeenDialog* seen) : seen(seen) {}

protected:
    // Runs in place of a user. The method is const, so what it sees goes out through the pointer.
    int OnInvoked(CsvImportDlg* dialog) const override
    {
        seen->shown = true;
        seen->previewRows = dialog->Preview()->GetItemCount();
        seen->firstCell = seen->previewRows > 0 ? dialog->Preview()->GetItemText(0, 0) : wxString();
        seen->mapping = dialog->Mapping();
        // The second entry turns empty fields into NULL; the check on row 31 depends on it.
        dialog->EmptyChoice()->SetSelection(1);
        return wxID_OK;
    }

private:
    SeenDialog* seen;
};

namespace {

class CsvImportFrameTest : public FrameTest {};

TEST_F(CsvImportFrameTest, ImportFromTheTablesMenu)
{
    MYSQL* check = ConnectTestHandle(TestServerParams().db);
    ExecSql(check, "DROP TABLE IF EXISTS csv_gui; CREATE TABLE csv_gui (id int, name varchar(20), note text)");
    const std::string path = (wxFileName::GetTempDir() + "/orrery-gui.csv").utf8_string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "Name,id\n";
        for (int i = 1; i <= 30; ++i)
            out << "n" << i << "," << i << "\n";
        out << ",31\n";
    }
    const wxTreeItemId db = Child(ServerNode(), TestServerParams().db);
    ASSERT_TRUE(db.IsOk());
    wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, frame->schemaTree, db);
    frame->schemaTree->HandleWindowEvent(activate);
    ASSERT_TRUE(WaitUntil([&] { return Child(db, "csv_gui").IsOk(); }));
    frame->schemaTree->SelectItem(Child(db, "csv_gui"));

    SeenDialog seen;
    wxTEST_DIALOG(
        {
            // As the table's context menu sends it.
            wxCommandEvent command(wxEVT_MENU, ID_SCHEMA_TABLE_IMPORT_CSV);
            frame->HandleWindowEvent(command);
            EXPECT_TRUE(WaitUntil([&seen] { return seen.shown; }, 20000));
        },
        wxExpectModal<wxFileDialog>(wxString::FromUTF8(path)), wxExpectModal<CsvImportDlg>(&seen));
    WaitForRuns();
    EXPECT_EQ(seen.previewRows, 20);
    EXPECT_EQ(seen.firstCell, "n1");
    // By header name, whatever the case; "note" has no file column.
    EXPECT_EQ(seen.mapping, (std::vector<int>{1, 0, -1}));
    const wxString messages = MessageText(frame->CurrentResults());
    EXPECT_TRUE(messages.Contains("Imported 31 rows into")) << messages;
    EXPECT_EQ(QueryValue(check, "SELECT COUNT(*) FROM csv_gui WHERE name LIKE 'n%' AND note IS NULL"), "30");
    EXPECT_EQ(QueryValue(check, "SELECT COUNT(*) FROM csv_gui WHERE id = 31 AND name IS NULL"), "1");
    SaveScreenshot("csv-import-report");
    ASSERT_TRUE(frame->historyRecorder->WaitWritten(20000));
    HistoryStore history;
    ASSERT_TRUE(history.OpenForReading(frame->historyRecorder->Path()));
    const std::vector<HistoryEntry> imports = history.Search("orrery-gui.csv", HistoryFilter(), 10);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].sql, "-- Import CSV: " + path + " into `" + TestServerParams().db + "`.`csv_gui` (31 rows)");
    EXPECT_EQ(imports[0].rows, 31);
    EXPECT_EQ(imports[0].error, "");
    ExecSql(check, "DROP TABLE csv_gui");
    CloseHandle(check);
    std::remove(path.c_str());
}

// The dialog follows the choices: the header, the separator.
TEST(CsvImportDlg, PreviewAndMappingFollowTheChoices)
{
    const std::string path = (wxFileName::GetTempDir() + "/orrery-dlg.csv").utf8_string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // Split at semicolons, the header is "ID" and "Name,x". The second matches no table
        // column, so only id is mapped at first.
        out << "ID;Name,x\n1;\"a,b\"\n2;c\n";
    }
    auto* dialog = new CsvImportDlg(nullptr, wxString::FromUTF8(path), "`db`.`t`", {"id", "name", "note"});
    dialog->SeparatorChoice()->SetSelection(1);
    // Setting a control from code sends no event, so the parse is started by hand.
    dialog->Reparse();
    dialog->Show();
    RunPendingEvents(200);
    SaveScreenshot("csv-import-dialog");
    EXPECT_EQ(dialog->Preview()->GetColumnCount(), 2);
    EXPECT_EQ(dialog->Preview()->GetItemCount(), 2);
    EXPECT_EQ(dialog->Preview()->GetItemText(0, 1), "a,b");
    EXPECT_EQ(dialog->Mapping(), (std::vector<int>{0, -1, -1}));
    EXPECT_EQ(dialog->Separator(), ';');

    dialog->HeaderBox()->SetValue(false);
    dialog->Reparse();
    EXPECT_EQ(dialog->Preview()->GetItemCount(), 3);
    EXPECT_EQ(dialog->Preview()->GetItemText(0, 0), "ID");
    // Without a header the columns are mapped by position, and the third has no file column left.
    EXPECT_EQ(dialog->Mapping(), (std::vector<int>{0, 1, -1}));
    EXPECT_FALSE(dialog->EmptyIsNull());
    // Destroy may put off the deletion until events are handled, which the next line does.
    dialog->Destroy();
    RunPendingEvents(50);
    std::remove(path.c_str());
}

// Line breaks of each kind as one mark; long fields cut, never inside a
// character.
TEST(CsvPreviewCell, BreaksMarkedAndLongFieldsCut)
{
    const wxString mark = wxString::FromUTF8("\u21b5");
    std::string accents;
    for (int i = 0; i < 300; ++i)
        accents += "\xC3\xA9";
    const struct {
        std::string field;
        wxString shown;
    } cases[] = {
        {"", ""},
        {"a\r\nb", "a" + mark + "b"},
        {"a\rb\nc\r\n", "a" + mark + "b" + mark + "c" + mark},
        {accents, wxString(wxUniChar(0xE9), csvPreviewCellChars) + wxString::FromUTF8("\u2026")},
        {std::string(csvPreviewCellChars, 'x'), wxString('x', csvPreviewCellChars)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvPreviewCell(c.field), c.shown) << c.field.substr(0, 20);
}

// A spreadsheet's file: a byte order mark before the first name, CR LF
// line ends, and fields holding line breaks of each kind. The first column
// is mapped by its name; the breaks show as a mark, each cell on one line.
TEST(CsvImportDlg, ByteOrderMarkAndLineBreaksInFields)
{
    const std::string path = (wxFileName::GetTempDir() + "/orrery-bom.csv").utf8_string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "\xEF\xBB\xBFid,note\r\n1,\"two\r\nlines\"\r\n2,\"a\rb\nc\"\r\n";
    }
    auto* dialog = new CsvImportDlg(nullptr, wxString::FromUTF8(path), "`db`.`t`", {"id", "note"});
    dialog->Show();
    RunPendingEvents(200);
    SaveScreenshot("csv-import-line-breaks");
    EXPECT_EQ(dialog->Mapping(), (std::vector<int>{0, 1}));
    EXPECT_EQ(dialog->Preview()->GetItemCount(), 2);
    EXPECT_EQ(dialog->Preview()->GetItemText(0, 1), wxString::FromUTF8("two\u21b5lines"));
    EXPECT_EQ(dialog->Preview()->GetItemText(1, 1), wxString::FromUTF8("a\u21b5b\u21b5c"));

    // The picker sets the file column of the table column selected.
    dialog->MappingList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    RunPendingEvents(20);
    EXPECT_EQ(dialog->ColumnPicker()->GetSelection(), 2);
    dialog->ColumnPicker()->Pick(0);
    EXPECT_EQ(dialog->Mapping(), (std::vector<int>{0, -1}));
    EXPECT_EQ(dialog->MappingList()->GetItemText(1, 1), "(not imported)");
    dialog->Destroy();
    RunPendingEvents(50);
    std::remove(path.c_str());
}

// A named pipe nobody writes to: the dialog comes up with an empty preview
// instead of waiting for a writer with the window held.
TEST(CsvImportDlg, APipeWithoutAWriterDoesNotHoldTheWindow)
{
    const std::string path = (wxFileName::GetTempDir() + "/orrery-pipe.csv").utf8_string();
    std::remove(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto* dialog = new CsvImportDlg(nullptr, wxString::FromUTF8(path), "`db`.`t`", {"id"});
    EXPECT_EQ(dialog->Preview()->GetItemCount(), 0);
    EXPECT_EQ(dialog->Mapping(), (std::vector<int>{-1}));
    dialog->Destroy();
    RunPendingEvents(50);
    std::remove(path.c_str());
}

// A file of 10,000 columns: the preview shows the first ones and says so;
// every column can be chosen, and the names map wherever they stand.
TEST(CsvImportDlg, AVeryWideFile)
{
    const std::string path = (wxFileName::GetTempDir() + "/orrery-wide.csv").utf8_string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (int row = 0; row < 3; ++row) {
            for (int c = 0; c < 10000; ++c)
                out << (c ? "," : "") << (row == 0 ? "c" : "") << c;
            out << "\n";
        }
    }
    auto* dialog = new CsvImportDlg(nullptr, wxString::FromUTF8(path), "`db`.`t`", {"c9999", "c0", "other"});
    dialog->Show();
    RunPendingEvents(100);
    EXPECT_EQ(dialog->Preview()->GetColumnCount(), static_cast<int>(csvPreviewColumns));
    EXPECT_EQ(dialog->Preview()->GetItemText(1, 5), "5");
    EXPECT_EQ(dialog->ColumnPicker()->GetCount(), 10001u);
    EXPECT_EQ(dialog->Mapping(), (std::vector<int>{9999, 0, -1}));
    EXPECT_EQ(dialog->MappingList()->GetItemText(0, 1), "c9999");
    dialog->ColumnPicker()->Popup();
    RunPendingEvents(200);
    SaveScreenshot("csv-import-wide-picker");
    dialog->ColumnPicker()->Dismiss();
    dialog->Destroy();
    RunPendingEvents(50);
    std::remove(path.c_str());
}

}  // namespace
