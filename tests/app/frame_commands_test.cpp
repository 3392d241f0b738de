// The frame's commands on a real frame and the real test server.
#include <sys/stat.h>

#include <wx/aui/framemanager.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "app/about_box.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/real_dialogs.h"
#include "ui/window_ids.h"

namespace {

class FrameCommandsTest : public FrameTest {
protected:
    // The column names of every row set the last grid run showed.
    std::vector<wxString> GridColumns() const
    {
        std::vector<wxString> columns;
        for (const auto& page : frame->CurrentResults()->GetPages()) {
            if (page->kind != ResultRowSet)
                continue;
            for (int column = 0; column < page->cols; ++column)
                columns.push_back(page->Cell(column));
        }
        return columns;
    }

    wxString TextPage() const { return frame->CurrentResults()->GetTextCtrl()->GetText(); }
};

TEST_F(FrameCommandsTest, EveryRunCommandAndToolTakesItsTextAndMode)
{
    struct RunCase {
        const char* what;
        bool isTool;
        int id;
        bool selectLastLine;
        bool asText;
        std::vector<wxString> columns;
    };
    const RunCase cases[] = {
        {"Run All", false, ID_MENU_RUN_ALL, true, false, {"a", "b", "c"}},
        {"Run Selected", false, ID_MENU_RUN_SELECTED, true, false, {"c"}},
        {"Run Selected without a selection", false, ID_MENU_RUN_SELECTED, false, false, {}},
        {"Run Current Line", false, ID_MENU_RUN_LINE, false, false, {"b"}},
        {"Run Current Line In Text", false, ID_MENU_RUN_LINE_IN_TEXT, false, true, {"b"}},
        {"Run Statement", false, ID_MENU_RUN_STATEMENT, false, false, {"b"}},
        {"tool Run with a selection", true, ID_TOOL_RUN, true, false, {"c"}},
        {"tool Run without a selection", true, ID_TOOL_RUN, false, false, {"a", "b", "c"}},
        {"tool Run Current Line", true, ID_TOOL_RUN_LINE, false, false, {"b"}},
        {"tool Run In Text", true, ID_TOOL_RUN_IN_TEXT, false, true, {"b"}},
    };
    Edit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    for (const RunCase& run : cases) {
        SCOPED_TRACE(run.what);
        editor->SetText("select 1 as a;\nselect 2 as b;\nselect 3 as c");
        // The caret on the middle line; a selection, when there is one, on the last.
        editor->GotoLine(1);
        if (run.selectLastLine)
            editor->SetSelection(editor->PositionFromLine(2), editor->GetLength());
        // A run that shows no row set leaves nothing from the case before.
        frame->RunOnCurrentPage("do 0", false);
        WaitForRuns();
        frame->CurrentResults()->GetTextCtrl()->ClearAll();

        if (run.isTool)
            Tool(run.id);
        else
            Menu(run.id);

        if (run.asText) {
            for (const wxString& column : run.columns)
                EXPECT_TRUE(TextPage().Contains(column)) << TextPage();
            EXPECT_TRUE(GridColumns().empty());
        } else {
            EXPECT_EQ(GridColumns(), run.columns);
        }
    }
}

TEST_F(FrameCommandsTest, RunWithoutSelectionAfterTwoSelectsAndAnUpdate)
{
    std::unique_ptr<MYSQL, void (*)(MYSQL*)> other(ConnectTestHandle(TestServerParams().db),
                                                   CloseHandle);
    ExecSql(other.get(), "create table frame_run (id int primary key, note varchar(20));"
                         "insert into frame_run values (1, 'one'), (2, 'two')");
    Editor()->SetText("select * from customers;\nselect id, note from frame_run;\n"
                      "update frame_run set note = 'changed' where id = 2;");
    Tool(ID_TOOL_RUN);
    EXPECT_EQ(QueryValue(other.get(), "select note from frame_run where id = 2"), "changed");
    EXPECT_EQ(frame->CurrentResults()->GetGrids().size(), 2u);
    EXPECT_FALSE(Status(4).empty());
    SaveScreenshot("frame-after-two-selects-and-an-update");
    ExecSql(other.get(), "drop table frame_run");
}

TEST_F(FrameCommandsTest, EncodingChoiceChangesTheBytesSent)
{
    const wxString chinese = wxString::FromUTF8("\xe4\xb8\xad\xe6\x96\x87");
    std::unique_ptr<MYSQL, void (*)(MYSQL*)> other(ConnectTestHandle(TestServerParams().db),
                                                   CloseHandle);
    ExecSql(other.get(), "create table frame_gbk (c varchar(20)) character set gbk");

    Choose(frame->encodingChoice, 1);
    Editor()->SetText("set names gbk; insert into frame_gbk values ('" + chinese + "')");
    Menu(ID_MENU_RUN_ALL);
    // GBK bytes of the two characters, stored as such in the GBK column.
    EXPECT_EQ(QueryValue(other.get(), "select hex(c) from frame_gbk"), "D6D0CEC4");

    Editor()->SetText("select c from frame_gbk");
    Menu(ID_MENU_RUN_ALL);
    auto pages = frame->CurrentResults()->GetPages();
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages[0]->Cell(1), chinese);

    // Back to the system's encoding (UTF-8 here): the same text now goes out as
    // UTF-8 bytes, which the connection (still set to GBK) stores differently.
    Choose(frame->encodingChoice, 0);
    Editor()->SetText("delete from frame_gbk; insert into frame_gbk values ('" + chinese + "')");
    Menu(ID_MENU_RUN_ALL);
    EXPECT_NE(QueryValue(other.get(), "select hex(c) from frame_gbk"), "D6D0CEC4");

    Choose(frame->encodingChoice, 2);
    EXPECT_EQ(ToServerBytes(chinese), std::string("\xe4\xb8\xad\xe6\x96\x87"));
    ExecSql(other.get(), "drop table frame_gbk");
}

TEST_F(FrameCommandsTest, DatabaseChoiceUsesTheQuotedName)
{
    const wxString odd = wxString::FromUTF8(TestServerParams().oddDb);
    // The second argument asks for a case-sensitive match, so a name differing only in case is not
    // taken.
    const int index = frame->dbChoice->FindString(odd, true);
    ASSERT_NE(index, wxNOT_FOUND);
    Choose(frame->dbChoice, index);
    // The current database belongs to a connection, so the question goes through PageHandle() and
    // not through a second connection.
    EXPECT_EQ(QueryValue(PageHandle(), "select database()"), TestServerParams().oddDb);
    EXPECT_EQ(Status(3), odd);
    EXPECT_EQ(frame->dbChoice->GetStringSelection(), odd);
}

TEST_F(FrameCommandsTest, ViewItemsToggleThePanesAndAutoComp)
{
    struct ViewCase {
        int id;
        const char* pane;
    };
    // Both panes start out shown: the first command hides the pane and unchecks its item, and the
    // second brings both back.
    for (const ViewCase& view : {ViewCase{ID_MENU_QUERY_LOG, "Log"}, ViewCase{ID_MENU_DATABASE_INFO, "treeview"}}) {
        SCOPED_TRACE(view.pane);
        Menu(view.id);
        EXPECT_FALSE(frame->GetMenuBar()->IsChecked(view.id));
        EXPECT_FALSE(frame->auiManager.GetPane(view.pane).IsShown());
        // The manager's flag and the window are checked separately, because wxAUI applies a
        // changed pane flag to its window only on Update().
        EXPECT_FALSE(frame->auiManager.GetPane(view.pane).window->IsShown());
        Menu(view.id);
        EXPECT_TRUE(frame->GetMenuBar()->IsChecked(view.id));
        EXPECT_TRUE(frame->auiManager.GetPane(view.pane).IsShown());
        EXPECT_TRUE(frame->auiManager.GetPane(view.pane).window->IsShown());
    }
    // Auto-completion starts off, so the first command turns it on and the second puts it back.
    Menu(ID_MENU_AUTOCOMP);
    EXPECT_TRUE(frame->autoComp);
    EXPECT_TRUE(frame->IsAutoCompOn());
    EXPECT_TRUE(frame->GetMenuBar()->IsChecked(ID_MENU_AUTOCOMP));
    Menu(ID_MENU_AUTOCOMP);
    EXPECT_FALSE(frame->autoComp);
}

TEST_F(FrameCommandsTest, AboutBox)
{
    wxTEST_DIALOG(Menu(ID_MENU_ABOUT), ExpectBox(AboutText(), "About", wxID_OK));
}

// Gives each test a folder of its own for real files, and undoes the change of working folder that
// opening a file makes.
class FrameFileTest : public FrameCommandsTest {
protected:
    void SetUp() override
    {
        FrameCommandsTest::SetUp();
        // CreateTempFileName makes a file in order to reserve a unique name. The file has to go
        // before a folder can take the same path.
        folder = wxFileName::CreateTempFileName("orrery-frame");
        wxRemoveFile(folder);
        wxFileName::Mkdir(folder);
        startFolder = wxGetCwd();
    }
    void TearDown() override
    {
        // The working folder belongs to the whole process. Leaving the temporary folder comes
        // first, so that the process does not stay in a removed folder and the next test starts
        // where this one did.
        wxSetWorkingDirectory(startFolder);
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
        FrameCommandsTest::TearDown();
    }
    wxString WriteFile(const wxString& name, const wxString& text)
    {
        const wxString path = wxFileName(folder, name).GetFullPath();
        // The file is closed when it goes out of scope, so the text is on disk before the caller
        // uses the path.
        wxFFile file(path, "w");
        file.Write(text, wxConvUTF8);
        return path;
    }
    static wxString ReadFile(const wxString& path)
    {
        wxString text;
        wxFFile(path, "r").ReadAll(&text, wxConvUTF8);
        return text;
    }
    void Modify(const wxString& text)
    {
        // SetText alone leaves the page modified. Tests that want a clean page call SetSavePoint
        // after it.
        Editor()->SetText(text);
        ASSERT_TRUE(Editor()->Modified());
    }

    wxString folder;
    wxString startFolder;
};

TEST_F(FrameFileTest, NewClearsAfterAskingAboutUnsavedText)
{
    // Not modified: cleared at once, title reset, no question.
    frame->SetTitle("something else");
    Editor()->SetText("select 1");
    Editor()->SetSavePoint();
    Menu(ID_MENU_NEW);
    EXPECT_EQ(Editor()->GetText(), "");
    // The bare title ends in a space because the path of an open file is appended to it.
    EXPECT_EQ(frame->GetTitle(), "Orrery 0.1.6 ");

    // Modified, answered No: the text is thrown away.
    Modify("select 2");
    wxTEST_DIALOG(Tool(ID_TOOL_NEW),
                  ExpectBox("Text is not saved, save before closing?", "Close", wxID_NO));
    EXPECT_EQ(Editor()->GetText(), "");
    EXPECT_FALSE(Editor()->Modified());

    // Modified with a file, answered Yes: saved first, then cleared and unnamed.
    const wxString path = WriteFile("kept.sql", "old");
    // With a file name set, Yes saves straight to that file, so no file dialog is expected.
    // Without one, as in the next test, a chooser comes up.
    Editor()->fileName = path;
    Modify("select 3");
    wxTEST_DIALOG(Menu(ID_MENU_NEW),
                  ExpectBox("Text is not saved, save before closing?", "Close", wxID_YES));
    EXPECT_EQ(ReadFile(path), "select 3");
    EXPECT_EQ(Editor()->GetText(), "");
    EXPECT_TRUE(Editor()->fileName.empty());
}

TEST_F(FrameFileTest, NewKeepsTheTextWhenSavingIsCancelled)
{
    Modify("select 4");
    // The page has no file name, so Yes leads to the chooser. Cancelling it counts as a failed
    // save, which must stop New from clearing the text.
    wxTEST_DIALOG(Menu(ID_MENU_NEW),
                  ExpectBox("Text is not saved, save before closing?", "Close", wxID_YES),
                  wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL),
                  ExpectBox("Text could not be saved!", "Close abort", wxID_OK));
    EXPECT_EQ(Editor()->GetText(), "select 4");
    EXPECT_TRUE(Editor()->Modified());
}

TEST_F(FrameFileTest, OpenAsksBeforeReplacingUnsavedTextAndMovesTheWorkingFolder)
{
    const wxString path = WriteFile("query.sql", "select 'opened'");
    const wxString question = "Text is not saved, replace it with another file?";
    // Answered No: no file is asked for, nothing changes.
    Modify("modified text");
    // Only the question is listed. A file dialog after No would be unexpected and fail the test.
    wxTEST_DIALOG(Menu(ID_MENU_OPEN), ExpectBox(question, "Open", wxID_NO));
    EXPECT_EQ(Editor()->GetText(), "modified text");
    EXPECT_EQ(frame->GetTitle(), "Orrery 0.1.6 ");

    wxTEST_DIALOG(Menu(ID_MENU_OPEN), ExpectBox(question, "Open", wxID_YES),
                  wxExpectModal<wxFileDialog>(path));
    EXPECT_EQ(Editor()->GetText(), "select 'opened'");
    EXPECT_EQ(frame->GetTitle(), "Orrery 0.1.6 " + path);
    // Comparing as wxFileName makes a trailing separator irrelevant, which comparing plain strings
    // would not.
    EXPECT_EQ(wxFileName::DirName(wxGetCwd()), wxFileName::DirName(folder));

    // Not modified: no question. Cancelled: nothing changes.
    wxTEST_DIALOG(Tool(ID_TOOL_OPEN), wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL));
    EXPECT_EQ(Editor()->GetText(), "select 'opened'");
    EXPECT_EQ(frame->GetTitle(), "Orrery 0.1.6 " + path);
}

TEST_F(FrameFileTest, OpenOfWhatCannotBeReadChangesNothingAndSaysWhy)
{
    const wxString pipe = wxFileName(folder, "pipe.sql").GetFullPath();
    // Makes a named pipe with no writer; a plain open for reading would block on it.
    ASSERT_EQ(::mkfifo(pipe.fn_str(), 0644), 0);
    // Text, file name and title get known values first, so that a refused open can be shown to
    // leave all three alone.
    Editor()->SetText("kept text");
    Editor()->SetSavePoint();
    Editor()->fileName = "kept.sql";
    frame->SetTitle("Orrery 0.1.6 kept.sql");
    // A pipe would hold the window until someone writes to it.
    wxTEST_DIALOG(Menu(ID_MENU_OPEN), wxExpectModal<wxFileDialog>(pipe),
                  ExpectBox("\"" + pipe + "\" could not be opened: it is not a regular file.", "Open",
                            wxID_OK));
    EXPECT_EQ(Editor()->GetText(), "kept text");
    EXPECT_EQ(Editor()->fileName, "kept.sql");
    EXPECT_EQ(frame->GetTitle(), "Orrery 0.1.6 kept.sql");
}

TEST_F(FrameFileTest, OpenChooserTakesAFullPathTypedIntoIt)
{
    // Both folders hold an x.sql with different text, and the working folder is "here". If only
    // the name of the typed path counted, the editor would show 'here'.
    const wxString here = wxFileName(folder, "here").GetFullPath();
    const wxString there = wxFileName(folder, "there").GetFullPath();
    ASSERT_TRUE(wxFileName::Mkdir(here));
    ASSERT_TRUE(wxFileName::Mkdir(there));
    wxFFile(here + "/x.sql", "w").Write("select 'here'");
    wxFFile(there + "/x.sql", "w").Write("select 'there'");
    ASSERT_TRUE(wxSetWorkingDirectory(here));
    {
        // This drives the real chooser by keyboard. The keys must be set up before Menu, which
        // does not return while the modal chooser is open.
        ChooserKeys keys("Open file", (there + "/x.sql").utf8_string(), ChooserKeys::LocationField);
        Menu(ID_MENU_OPEN);
    }
    EXPECT_EQ(Editor()->GetText(), "select 'there'");
    EXPECT_EQ(Editor()->fileName, there + "/x.sql");
    EXPECT_EQ(frame->GetTitle(), "Orrery 0.1.6 " + there + "/x.sql");
    EXPECT_EQ(wxFileName::DirName(wxGetCwd()), wxFileName::DirName(there));
}

TEST_F(FrameFileTest, SaveWritesOrSaysThereIsNothingToSave)
{
    // The page is still fresh here, with neither text nor a file name.
    wxTEST_DIALOG(Menu(ID_MENU_SAVE), ExpectBox("There is nothing to save!", "Save file", wxID_OK));

    const wxString path = WriteFile("saved.sql", "");
    Editor()->fileName = path;
    Modify("select 'saved'");
    frame->SetTitle("title kept");
    // The page has a file name, so saving asks nothing. It clears the modified state and leaves
    // the title alone.
    Tool(ID_TOOL_SAVE);
    EXPECT_EQ(ReadFile(path), "select 'saved'");
    EXPECT_FALSE(Editor()->Modified());
    EXPECT_EQ(frame->GetTitle(), "title kept");
}

TEST_F(FrameFileTest, ExportWritesTheLastResult)
{
    Editor()->SetText("select 1 as a, 'x' as b union all select 2, 'y'");
    Menu(ID_MENU_RUN_ALL);
    const wxString path = wxFileName(folder, "export.txt").GetFullPath();
    wxTEST_DIALOG(Menu(ID_MENU_EXPORT), wxExpectModal<wxFileDialog>(path));
    // One line for each row, with a tab between values and a newline after each row, the last one
    // included. The column names a and b are not written.
    EXPECT_EQ(ReadFile(path), "1\tx\n2\ty\n");
}

TEST_F(FrameCommandsTest, WithNoPageLeftCommandsDoNoHarm)
{
    // Removes the only editor page, which leaves the commands below without a connection.
    frame->editNotebook->DeleteEditPage(0);
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 0u);

    for (int id : {ID_MENU_RUN_ALL, ID_MENU_RUN_SELECTED, ID_MENU_RUN_LINE, ID_MENU_RUN_LINE_IN_TEXT,
                   ID_MENU_RUN_STATEMENT}) {
        SCOPED_TRACE(id);
        wxTEST_DIALOG(Menu(id), ExpectBox("No connection is open.", "Message", wxID_OK));
    }
    for (int id : {ID_TOOL_RUN, ID_TOOL_RUN_LINE, ID_TOOL_RUN_IN_TEXT}) {
        SCOPED_TRACE(id);
        wxTEST_DIALOG(Tool(id), ExpectBox("No connection is open.", "Message", wxID_OK));
    }
    // The appended entry makes sure there is something to choose, since an empty list would give
    // the index -1.
    frame->dbChoice->Append("orrery_demo");
    wxTEST_DIALOG(Choose(frame->dbChoice, frame->dbChoice->GetCount() - 1),
                  ExpectBox("No connection is open.", "Message", wxID_OK));
    // New, Open and Save have no page to work on: no box, no dialog.
    Menu(ID_MENU_NEW);
    Menu(ID_MENU_OPEN);
    Menu(ID_MENU_SAVE);
    Tool(ID_TOOL_NEW);
    Tool(ID_TOOL_OPEN);
    Tool(ID_TOOL_SAVE);
}

}  // namespace
