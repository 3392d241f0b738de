// Export Query through the real frame: its progress in the status bar, and
// the export's end when its page and connection are closed, or the program, while it runs.
#include <fstream>

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "results/export_progress.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/message_page.h"
#include "tests/support/temp_folder.h"
#include "ui/window_ids.h"

namespace {

class FrameExportTest : public FrameTest {
protected:
    // Starts an export far too long to end by itself into path, which holds
    // an old content, and waits for its first rows.
    void StartExport()
    {
        std::ofstream(path) << "old content\n";
        Editor()->SetText("select seq, repeat('x', 40) from seq_1_to_50000000");
        // Not Menu(): that waits for the export's end.
        wxTEST_DIALOG(frame->ProcessCommand(ID_MENU_EXPORT_QUERY),
                      wxExpectModal<wxFileDialog>(wxString::FromUTF8(path)));
        ASSERT_TRUE(WaitUntil([&] { return Status(0).StartsWith("Exporting: ") &&
                                           !Status(0).StartsWith("Exporting: 0 rows"); },
                              30000))
            << Status(0);
    }

    // The old file as it was, no temporary file beside it.
    void ExpectOldFileAlone() const
    {
        EXPECT_EQ(FileBytes(path), "old content\n");
        EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"big.tsv"});
    }

    TempDir folder;
    const std::string path = folder.File("big.tsv");
};

TEST_F(FrameExportTest, EndsWithItsPageAndShowsItsProgressWhole)
{
    ASSERT_NO_FATAL_FAILURE(StartExport());
    auto* progress = wxWindow::FindWindowByName(ExportProgress::windowName);
    ASSERT_NE(progress, nullptr);
    // Rows, bytes and time can all be read: the text is narrower than its
    // field, and the time field holds a run's short progress.
    ASSERT_TRUE(WaitUntil([&] { return Status(0).Matches("Exporting: * rows, *.* MB, *.* sec"); }, 30000))
        << Status(0);
    for (int field : {0, 4}) {
        SCOPED_TRACE(field);
        wxRect rect;
        ASSERT_TRUE(frame->statusBar->GetFieldRect(field, rect));
        EXPECT_LT(frame->statusBar->GetTextExtent(Status(field)).GetWidth(), rect.GetWidth()) << Status(field);
    }
    EXPECT_TRUE(Status(4).Matches("* rows, *.* sec")) << Status(4);
    SaveScreenshot("export_query_status_bar");

    // The tab goes with its connection, as Close Connection does it, and its
    // result pages with it (where the export would have said it ended).
    frame->editNotebook->DeleteEditPage(0);
    RunPendingEvents(50);
    EXPECT_EQ(wxWindow::FindWindowByName(ExportProgress::windowName), nullptr);
    EXPECT_EQ(frame->editNotebook->GetPageCount(), 0u);
    EXPECT_FALSE(MessageText(frame->CurrentResults()).Contains("Export"));
    EXPECT_EQ(Status(0), "");
    EXPECT_TRUE(Status(4).Matches("*.????? sec")) << Status(4);
    ExpectOldFileAlone();
    // The server no longer runs it.
    MYSQL* other = ConnectTestHandle(TestServerParams().db);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(WaitUntil([&] {
        return QueryValue(other, "select count(*) from information_schema.processlist "
                                 "where info like '%seq_1_to_50000000%' and id <> connection_id()") == "0";
    }, 10000));
    CloseHandle(other);
}

TEST_F(FrameExportTest, ExitMidExportEndsItWithTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartExport());
    wxTEST_DIALOG(frame->ProcessCommand(ID_MENU_EXIT),
                  ExpectBox("Some editor pages have unsaved text. Exit anyway?", "Exit", wxID_YES),
                  ExpectBox("A statement is still running. Stop it and exit?", "Exit", wxID_YES));
    RunPendingEvents(50);
    EXPECT_FALSE(frame);
    EXPECT_EQ(wxWindow::FindWindowByName(ExportProgress::windowName), nullptr);
    ExpectOldFileAlone();
}

}  // namespace
