// The dump and the copy as a person starts them in the main window.
#include <fstream>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "db/connection.h"
#include "dump/dump_dialog.h"
#include "dump/dump_run.h"
#include "results/export_progress.h"
#include "schema/schema_tree.h"
#include "tests/app/frame_fixture.h"
#include "tests/dump/dump_fixture.h"
#include "tests/support/message_page.h"
#include "tests/support/temp_folder.h"
#include "ui/window_ids.h"

// Fills the dump dialog's file or copy target, then presses the button.
template <>
class wxExpectModal<DumpDlg> : public wxExpectModalBase<DumpDlg> {
public:
    wxExpectModal(const wxString& path, const wxString& targetDatabase, std::shared_ptr<bool> answered,
                  int button = wxID_OK)
        : m_path(path), m_targetDatabase(targetDatabase), m_answered(std::move(answered)), m_button(button)
    {
    }

protected:
    int OnInvoked(DumpDlg* dlg) const override
    {
        if (auto* path = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(ID_DUMP_PATH)))
            path->ChangeValue(m_path);
        if (auto* database = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(ID_DUMP_TARGET_DB)))
            database->ChangeValue(m_targetDatabase);
        // A picture of the dialog as a person sees it.
        dlg->Show();
        RunPendingEvents(300);
        SaveScreenshot(m_targetDatabase.empty() ? "dump-dialog" : "copy-dialog");
        dlg->Hide();
        *m_answered = true;
        return m_button;
    }

private:
    wxString m_path;
    wxString m_targetDatabase;
    std::shared_ptr<bool> m_answered;
    int m_button;
};

namespace {

class DumpFrameTest : public FrameTest {
protected:
    // Runs the command, answering the dialog when the tables are read, and
    // waits until the run's window has gone.
    void RunDumpCommand(const std::function<void()>& command, const wxString& path, const wxString& targetDatabase)
    {
        wxTEST_DIALOG(
            {
                command();
                EXPECT_TRUE(WaitUntil([this] { return *answered; }));
            },
            wxExpectModal<DumpDlg>(path, targetDatabase, answered));
        EXPECT_TRUE(WaitUntil([] { return wxWindow::FindWindowByName(dumpProgressName) == nullptr; }, 30000));
        RunPendingEvents();
    }

    wxTreeItemId DatabaseItem(const std::string& name)
    {
        const wxTreeItemId server = frame->schemaTree->GetFirstChild(frame->schemaTree->GetRootItem(), cookie);
        for (wxTreeItemId item = frame->schemaTree->GetFirstChild(server, cookie); item.IsOk();
             item = frame->schemaTree->GetNextChild(server, cookie))
            if (frame->schemaTree->GetItemText(item) == wxString::FromUTF8(name))
                return item;
        return wxTreeItemId();
    }

    wxTreeItemIdValue cookie;
    TempDir dir;
    std::shared_ptr<bool> answered = std::make_shared<bool>(false);
};

TEST_F(DumpFrameTest, FileMenuDumpsTheCurrentDatabaseToAFileThatLoadsBack)
{
    const std::string database = TestServerParams().db;
    const std::string path = dir.path + "/demo.sql";
    RunDumpCommand([this] { frame->ProcessCommand(ID_MENU_DUMP); }, wxString::FromUTF8(path), wxString());
    EXPECT_NE(MessageText(frame->CurrentResults()).Find("Dumped "), wxNOT_FOUND)
        << MessageText(frame->CurrentResults());
    HandlePtr handle(ConnectTestHandle());
    const std::string copy = database + " from file";
    MakeDatabase(handle.get(), copy, database);
    std::string output;
    ASSERT_EQ(LoadWithClient(copy, path, output), 0) << output;
    ExpectSameFingerprint(Fingerprint(handle.get(), database), Fingerprint(handle.get(), copy));
    ExecSql(handle.get(), "DROP DATABASE " + Quoted(copy));
}

TEST_F(DumpFrameTest, TreeCopyWritesANewDatabaseWhileThePageStaysFree)
{
    const std::string database = TestServerParams().db;
    const std::string copy = database + " copied";
    HandlePtr handle(ConnectTestHandle());
    ExecSql(handle.get(), "DROP DATABASE IF EXISTS " + Quoted(copy));
    const wxTreeItemId item = DatabaseItem(database);
    ASSERT_TRUE(item.IsOk());
    frame->schemaTree->SelectItem(item);
    RunDumpCommand(
        [this] {
            // As the tree's context menu sends its command.
            wxCommandEvent event(wxEVT_MENU, ID_SCHEMA_DB_COPY);
            frame->GetEventHandler()->ProcessEvent(event);
            // The copy runs on sessions of its own: the page's connection is free.
            EXPECT_TRUE(WaitUntil([this] { return *answered; }));
            EXPECT_FALSE(frame->editNotebook->CurrentConnection()->Busy());
        },
        wxString(), wxString::FromUTF8(copy));
    EXPECT_NE(MessageText(frame->CurrentResults()).Find("Copied "), wxNOT_FOUND)
        << MessageText(frame->CurrentResults());
    ExpectSameFingerprint(Fingerprint(handle.get(), database), Fingerprint(handle.get(), copy));
    ExecSql(handle.get(), "DROP DATABASE " + Quoted(copy));
}

TEST_F(DumpFrameTest, AFileThatCannotBeWrittenIsRefusedBeforeAnythingStarts)
{
    wxTEST_DIALOG(
        {
            frame->ProcessCommand(ID_MENU_DUMP);
            WaitUntil([] { return false; }, 1500);
        },
        wxExpectModal<DumpDlg>("/proc/no-such-folder/x.sql", wxString(), answered),
        wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the file cannot be written"));
    EXPECT_EQ(wxWindow::FindWindowByName(dumpProgressName), nullptr);
}

}  // namespace

TEST(DumpDialogNote, NamesTheTablesTheSnapshotDoesNotCover)
{
    DumpTableList list;
    list.tables = {{"a", "InnoDB", false, true}, {"b", "MyISAM", false, false}, {"v", "", true, true},
                   {"c", "Aria", false, false}};
    const std::vector<wxString> shown = {"a", "b", "v", "c"};
    const wxString note = SnapshotNote(list, shown);
    EXPECT_NE(note.Find("b (MyISAM), c (Aria)"), wxNOT_FOUND) << note;
    EXPECT_EQ(note.Find("a ("), wxNOT_FOUND) << note;
    list.tables = {{"a", "InnoDB", false, true}, {"v", "", true, true}};
    EXPECT_EQ(SnapshotNote(list, {"a", "v"}), wxString());
}

TEST_F(DumpFrameTest, StopInTheProgressWindowEndsTheDumpAndKeepsTheOldFile)
{
    HandlePtr handle(ConnectTestHandle());
    const std::string db = "dump stop window";
    MakeDatabase(handle.get(), db);
    ExecSql(handle.get(), "USE " + Quoted(db) +
                              "; CREATE TABLE held (id INT PRIMARY KEY) ENGINE=InnoDB; INSERT INTO held VALUES (1)");
    // Another session holds the table: the dump's read of its rows waits
    // until Stop interrupts it.
    HandlePtr holder(ConnectTestHandle(db));
    ExecSql(holder.get(), "LOCK TABLES held WRITE");
    // The page's current database is the one the File menu dumps.
    frame->RunOnCurrentPage("USE " + wxString::FromUTF8(Quoted(db)), false);
    WaitForRuns();
    const std::string path = dir.path + "/backup.sql";
    {
        std::ofstream old(path, std::ios::binary);
        old << "the old backup";
    }
    wxTEST_DIALOG(
        {
            frame->ProcessCommand(ID_MENU_DUMP);
            EXPECT_TRUE(WaitUntil([this] { return *answered; }));
        },
        wxExpectModal<DumpDlg>(wxString::FromUTF8(path), wxString(), answered));
    wxWeakRef<ExportProgress> progress = dynamic_cast<ExportProgress*>(wxWindow::FindWindowByName(dumpProgressName));
    ASSERT_TRUE(progress);
    EXPECT_TRUE(WaitUntil([&] { return progress && progress->Figures()->GetLabel().Contains("0 of 1 tables"); }));
    ASSERT_TRUE(progress) << MessageText(frame->CurrentResults());
    SaveScreenshot("dump-progress");
    // The window's thread is free while the dump waits: the page runs.
    frame->RunOnCurrentPage("SELECT 1", false);
    WaitForRuns();
    EXPECT_TRUE(progress);
    wxCommandEvent click(wxEVT_BUTTON, progress->StopButton()->GetId());
    click.SetEventObject(progress->StopButton());
    progress->StopButton()->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(WaitUntil([&] { return !progress; }, 30000));
    RunPendingEvents();
    EXPECT_NE(MessageText(frame->CurrentResults()).Find("Dump not written (stopped)"), wxNOT_FOUND)
        << MessageText(frame->CurrentResults());
    EXPECT_EQ(FileBytes(path), "the old backup");
    EXPECT_EQ(FolderEntries(dir.path), std::vector<std::string>{"backup.sql"});
    ExecSql(holder.get(), "UNLOCK TABLES");
    ExecSql(handle.get(), "DROP DATABASE " + Quoted(db));
}
