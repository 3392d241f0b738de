// Query tabs on a real frame and the real server: each tab on a session of
// its own with its own results, a long run in one tab leaving the others,
// the tree and Stop free; closing and reopening tabs; tabs of a connection
// that shares one session.
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "connect/conn_dlg.h"
#include "db/connection.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/conn_dlg_expect.h"
#include "results/result_edits.h"
#include "tests/support/message_page.h"
#include "ui/window_ids.h"

namespace {

class FrameTabsTest : public FrameTest {
protected:
    // File > New Query Tab, once its session is connected.
    int NewTab()
    {
        Menu(ID_MENU_NEW_TAB);
        const int page = frame->editNotebook->GetSelection();
        EXPECT_TRUE(WaitUntil([&] { return Session(page) != nullptr; })) << "the tab's session never came";
        RunPendingEvents(20);
        return page;
    }
    void Select(int page)
    {
        frame->editNotebook->SetSelection(static_cast<size_t>(page));
        RunPendingEvents(20);
    }
    Connection* Session(int page) const { return frame->editNotebook->PageConnection(page); }
    // Starts the text in the current tab as Run All does, without waiting.
    void Start(const wxString& sql)
    {
        Editor()->SetText(sql);
        Editor()->SetSavePoint();
        frame->ProcessCommand(ID_MENU_RUN_ALL);
        RunPendingEvents(20);
    }
    // Runs the text in the current tab and waits for that tab's run alone.
    void Run(const wxString& sql)
    {
        const int page = frame->editNotebook->GetSelection();
        Start(sql);
        EXPECT_TRUE(WaitUntil([&] { return !Session(page)->Busy(); }, 30000)) << sql;
        RunPendingEvents(20);
    }
    wxString Cell(int page, int row, int column) const
    {
        const std::vector<wxGrid*> grids = frame->editNotebook->PageResults(page)->GetGrids();
        return grids.empty() || grids[0]->GetNumberRows() <= row ? wxString("(no cell)")
                                                                  : grids[0]->GetCellValue(row, column);
    }
    // What the tab's session answers to CONNECTION_ID(), run in the tab.
    wxString SessionIdShownIn(int page)
    {
        Select(page);
        Run("select connection_id()");
        return Cell(page, 0, 0);
    }
    // The processlist row's Info of the session, read from another tab.
    bool SleepShownInProcessList(int reader, const wxString& id)
    {
        Select(reader);
        Run("select info from information_schema.processlist where id = " + id);
        return Cell(reader, 0, 0).Lower().Contains("sleep(");
    }
    const char* streaming = "select a.seq as n, repeat('x', 40) as filler from seq_1_to_100000 a, seq_1_to_100 b";
};

TEST_F(FrameTabsTest, EachTabRunsOnItsOwnSessionAndKeepsItsOwnResults)
{
    const int second = NewTab();
    ASSERT_EQ(second, 1);
    EXPECT_EQ(frame->editNotebook->ServerCount(), 1);
    // The new tab's session starts in the connection's database.
    EXPECT_EQ(frame->dbChoice->GetStringSelection(), wxString::FromUTF8(TestServerParams().db));
    EXPECT_EQ(frame->schemaTree->GetChildrenCount(frame->schemaTree->GetRootItem(), false), 1u);

    const wxString firstId = SessionIdShownIn(0);
    const wxString secondId = SessionIdShownIn(1);
    EXPECT_NE(firstId, secondId);
    EXPECT_EQ(wxString::Format("%lu", Session(0)->ServerThreadId()), firstId);
    EXPECT_EQ(wxString::Format("%lu", Session(1)->ServerThreadId()), secondId);
    // The tooltip names the session and the connection.
    frame->editNotebook->RefreshTabLabels();
    EXPECT_TRUE(frame->editNotebook->GetPageToolTip(1).StartsWith("Session " + secondId + " on test"))
        << frame->editNotebook->GetPageToolTip(1);

    Select(0);
    Run("select 'first' as one");
    wxGrid* firstGrid = frame->CurrentResults()->GetGrids().front();
    Select(1);
    Run("select 'second' as two, 2");
    EXPECT_NE(frame->CurrentResults(), frame->editNotebook->PageResults(0));
    EXPECT_EQ(Cell(1, 0, 0), "second");
    // Back in the first tab: its own result, in the grid it was shown in.
    Select(0);
    EXPECT_EQ(frame->CurrentResults(), frame->editNotebook->PageResults(0));
    ASSERT_FALSE(frame->CurrentResults()->GetGrids().empty());
    EXPECT_EQ(frame->CurrentResults()->GetGrids().front(), firstGrid);
    EXPECT_EQ(Cell(0, 0, 0), "first");
    EXPECT_TRUE(frame->CurrentResults()->IsShownOnScreen());
    EXPECT_FALSE(frame->editNotebook->PageResults(1)->IsShownOnScreen());
    // The one query log names the tab of each entry.
    const wxString log = frame->queryLog->GetText();
    EXPECT_TRUE(log.Contains("# Tab test (2)\nselect 'second' as two, 2\n")) << log;
    EXPECT_TRUE(log.Contains("# Tab test\nselect 'first' as one\n")) << log;
    SaveScreenshot("frame-two-query-tabs");
}

TEST_F(FrameTabsTest, ARunEndingInAnotherTabLeavesTheShownTabsDatabase)
{
    const int second = NewTab();
    const wxString db = wxString::FromUTF8(TestServerParams().db);
    Select(second);
    Start("select sleep(0.5); use mysql");
    Select(0);
    EXPECT_TRUE(WaitUntil([&] { return !Session(second)->Busy(); }, 10000));
    RunPendingEvents(50);
    EXPECT_EQ(frame->dbChoice->GetStringSelection(), db);
    EXPECT_EQ(Status(3), db);
    // The other tab shows the database its run left it in.
    Select(second);
    EXPECT_EQ(frame->dbChoice->GetStringSelection(), "mysql");
    Select(0);
    EXPECT_EQ(frame->dbChoice->GetStringSelection(), db);
}

TEST_F(FrameTabsTest, TabsOfAConnectionStayTogetherBeforeTheNextConnection)
{
    wxTEST_DIALOG(Tool(ID_TOOL_NEW_CONNECTION), wxExpectModal<ConnDlg>(ConnDlgAction::Connect).TestServer());
    ASSERT_EQ(frame->editNotebook->ServerCount(), 2);
    Select(0);
    const int added = NewTab();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(frame->editNotebook->ServerOfPage(1), 0);
    EXPECT_EQ(frame->editNotebook->ServerOfPage(2), 1);
    EXPECT_EQ(frame->schemaTree->GetChildrenCount(frame->schemaTree->GetRootItem(), false), 2u);
    // A tree command of the second connection shows its results in that
    // connection's tab.
    Select(0);
    wxTreeItemIdValue cookie;
    wxTreeItemId secondServer = frame->schemaTree->GetFirstChild(frame->schemaTree->GetRootItem(), cookie);
    secondServer = frame->schemaTree->GetNextSibling(secondServer);
    wxTreeItemId db = Child(secondServer, wxString::FromUTF8(TestServerParams().db));
    ASSERT_TRUE(db.IsOk());
    frame->schemaTree->SelectItem(db);
    wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, frame->schemaTree, db);
    frame->schemaTree->HandleWindowEvent(activate);
    WaitForRuns();
    EXPECT_EQ(frame->editNotebook->GetSelection(), 2);
}

TEST_F(FrameTabsTest, ALongRunInOneTabLeavesTheOthersTheTreeAndStopFree)
{
    const int second = NewTab();
    Select(0);
    Start("select sleep(60)");
    ASSERT_TRUE(Session(0)->Busy());
    const wxString sleeper = wxString::Format("%lu", Session(0)->ServerThreadId());

    // The second tab sees the sleeping session and ends its statement.
    EXPECT_TRUE(WaitUntil([&] { return SleepShownInProcessList(second, sleeper); }, 10000));
    Select(second);
    Run("show processlist");
    EXPECT_TRUE(Session(0)->Busy());
    // The tree opens a database while the first tab still runs.
    wxTreeItemId db = Child(ServerNode(), wxString::FromUTF8(TestServerParams().db));
    ASSERT_TRUE(db.IsOk());
    wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, frame->schemaTree, db);
    frame->schemaTree->HandleWindowEvent(activate);
    EXPECT_TRUE(WaitUntil([&] { return Child(db, "customers").IsOk(); }, 10000)) << "the tree waited for the run";
    EXPECT_TRUE(Session(0)->Busy());

    Run("kill query " + sleeper);
    EXPECT_TRUE(WaitUntil([&] { return !Session(0)->Busy(); }, 10000));
    RunPendingEvents(50);
    const wxString messages = MessageText(frame->editNotebook->PageResults(0));
    EXPECT_TRUE(messages.Contains("1317")) << messages;
    // The second tab's own results were not touched by the first tab's end.
    EXPECT_FALSE(MessageText(frame->editNotebook->PageResults(second)).Contains("1317"));
}

TEST_F(FrameTabsTest, StopInOneTabLeavesTheOtherTabsRunGoing)
{
    const int second = NewTab();
    Select(0);
    Start(streaming);
    Select(second);
    Start("select sleep(60)");
    ASSERT_TRUE(Session(0)->Busy());
    ASSERT_TRUE(Session(second)->Busy());
    // The tree opens a database while the stream runs.
    wxTreeItemId db = Child(ServerNode(), wxString::FromUTF8(TestServerParams().db));
    ASSERT_TRUE(db.IsOk());
    wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, frame->schemaTree, db);
    frame->schemaTree->HandleWindowEvent(activate);
    EXPECT_TRUE(WaitUntil([&] { return Child(db, "customers").IsOk(); }, 10000)) << "the tree waited for the stream";
    EXPECT_TRUE(Session(0)->Busy());
    frame->ProcessCommand(ID_MENU_STOP);
    EXPECT_TRUE(WaitUntil([&] { return !Session(second)->Busy(); }, 10000));
    RunPendingEvents(200);
    EXPECT_TRUE(Session(0)->Busy()) << "Stop ended the other tab's run";
    Select(0);
    frame->ProcessCommand(ID_MENU_STOP);
    EXPECT_TRUE(WaitUntil([&] { return !Session(0)->Busy(); }, 10000));
}

TEST_F(FrameTabsTest, CloseAndReopenTabs)
{
    const int second = NewTab();
    const unsigned long closedSession = Session(second)->ServerThreadId();
    Editor()->SetText("select 42 -- kept");
    Menu(ID_MENU_CLOSE_TAB);
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 1u);

    Menu(ID_MENU_REOPEN_TAB);
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 2u);
    const int reopened = frame->editNotebook->GetSelection();
    EXPECT_EQ(frame->editNotebook->PageEditor(reopened)->GetText(), "select 42 -- kept");
    ASSERT_TRUE(WaitUntil([&] { return Session(reopened) != nullptr; }));
    EXPECT_NE(Session(reopened)->ServerThreadId(), closedSession);
    // Nothing more to reopen.
    Menu(ID_MENU_REOPEN_TAB);
    EXPECT_EQ(frame->editNotebook->GetPageCount(), 2u);

    // Next and previous tab, by menu and by Ctrl+Tab.
    Menu(ID_MENU_NEXT_TAB);
    EXPECT_EQ(frame->editNotebook->GetSelection(), 0);
    Menu(ID_MENU_PREVIOUS_TAB);
    EXPECT_EQ(frame->editNotebook->GetSelection(), 1);
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_TAB;
    key.m_controlDown = true;
    key.SetEventObject(Editor());
    frame->HandleWindowEvent(key);
    EXPECT_EQ(frame->editNotebook->GetSelection(), 0);

    // A file-backed tab with unsaved text asks; a tab running asks too.
    const wxString path = wxFileName::CreateTempFileName("orrery-tab");
    {
        wxFile file(path, wxFile::write);
        file.Write("select 'in a file'\n");
    }
    ASSERT_TRUE(Editor()->LoadFile(path));
    ASSERT_EQ(Editor()->FilePath(), path);
    Editor()->AppendText(" more");
    wxTEST_DIALOG(Menu(ID_MENU_CLOSE_TAB), ExpectBox("Text is not saved, save before closing?", "Close Tab", wxID_CANCEL));
    EXPECT_EQ(frame->editNotebook->GetPageCount(), 2u);
    wxRemoveFile(path);
    Editor()->SetSavePoint();
    Editor()->ForgetFile();
    Select(1);
    Start("select sleep(60)");
    // Not Menu(): that waits for the run's end.
    const char* running = "A statement is still running in this tab. Stop it and close the tab?";
    wxTEST_DIALOG(frame->ProcessCommand(ID_MENU_CLOSE_TAB), ExpectBox(running, "Close Tab", wxID_NO));
    EXPECT_EQ(frame->editNotebook->GetPageCount(), 2u);
    wxTEST_DIALOG(frame->ProcessCommand(ID_MENU_CLOSE_TAB), ExpectBox(running, "Close Tab", wxID_YES));
    EXPECT_EQ(frame->editNotebook->GetPageCount(), 1u);

    // The connection's last tab closes the connection.
    const ConnectionId last = Session(0)->Id();
    Menu(ID_MENU_CLOSE_TAB);
    EXPECT_EQ(frame->editNotebook->GetPageCount(), 0u);
    EXPECT_EQ(frame->editNotebook->ServerCount(), 0);
    EXPECT_FALSE(ServerNode().IsOk());
    EXPECT_EQ(ConnectionWithId(last), nullptr);
    // The result pane shows blank pages, usable by the commands.
    EXPECT_NE(frame->CurrentResults(), nullptr);
}

// The tab keys typed into an editor reach the window's commands, not the
// editor's own (Ctrl+T would transpose two lines there).
TEST_F(FrameTabsTest, TheTabKeysWorkFromTheEditor)
{
    Editor()->SetText("first line\nsecond line");
    Editor()->SetFocus();
    RunPendingEvents(20);
    wxUIActionSimulator keys;
    keys.Char('t', wxMOD_CONTROL);
    ASSERT_TRUE(WaitUntil([&] { return frame->editNotebook->GetPageCount() == 2u; }));
    // One tab for one key, and the editor's text as it was.
    RunPendingEvents(50);
    EXPECT_EQ(frame->editNotebook->GetPageCount(), 2u);
    EXPECT_EQ(frame->editNotebook->PageEditor(0)->GetText(), "first line\nsecond line");
    ASSERT_TRUE(WaitUntil([&] { return Session(1) != nullptr; }));
    RunPendingEvents(20);
    Editor()->SetText("second tab");
    Editor()->SetFocus();
    RunPendingEvents(20);
    keys.Char(WXK_PAGEUP, wxMOD_CONTROL);
    EXPECT_TRUE(WaitUntil([&] { return frame->editNotebook->GetSelection() == 0; }));
    keys.Char(WXK_PAGEDOWN, wxMOD_CONTROL);
    EXPECT_TRUE(WaitUntil([&] { return frame->editNotebook->GetSelection() == 1; }));
    keys.Char('w', wxMOD_CONTROL);
    ASSERT_TRUE(WaitUntil([&] { return frame->editNotebook->GetPageCount() == 1u; }));
    Editor()->SetFocus();
    RunPendingEvents(20);
    keys.Char('t', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(WaitUntil([&] { return frame->editNotebook->GetPageCount() == 2u; }));
    EXPECT_EQ(frame->editNotebook->PageEditor(frame->editNotebook->GetSelection())->GetText(), "second tab");
}

TEST_F(FrameTabsTest, ClosingATabWithChangesNotAppliedAsksAndTheOtherTabKeepsItsOwn)
{
    const int second = NewTab();
    Run("select id, name from customers order by id");
    ResultGridPane* pane = EditableResultPane();
    ASSERT_NE(pane, nullptr);
    pane->Grid()->SetCellValue(0, 1, "changed in the second tab");
    ASSERT_TRUE(frame->editNotebook->PageResults(second)->GetResultEdits()->AnyPending());
    EXPECT_FALSE(frame->editNotebook->PageResults(0)->GetResultEdits()->AnyPending());

    const char* question = "Changes on rows read in this tab have not been applied. Close it anyway?";
    wxTEST_DIALOG(Menu(ID_MENU_CLOSE_TAB), ExpectBox(question, "Close Tab", wxID_NO));
    EXPECT_EQ(frame->editNotebook->GetPageCount(), 2u);
    // The first tab has nothing pending: it would close at once, but it is
    // the connection's last tab once the second goes.
    wxTEST_DIALOG(Menu(ID_MENU_CLOSE_TAB), ExpectBox(question, "Close Tab", wxID_YES));
    EXPECT_EQ(frame->editNotebook->GetPageCount(), 1u);
    EXPECT_NE(QueryValue(PageHandle(), "select name from customers order by id limit 1"), "changed in the second tab");
}

class OneSessionTabsTest : public FrameTabsTest {
protected:
    void SetUp() override
    {
        session = ConnectTestSession("shared", TestServerParams().db);
        session->facts.params.settings.oneSession = true;
        frame = static_cast<Orrery*>(CreateMainFrame(session.get()));
        RunPendingEvents();
    }
};

TEST_F(OneSessionTabsTest, NewTabsShareTheFirstSessionAndTheirRunsWaitTheirTurn)
{
    Menu(ID_MENU_NEW_TAB);
    const int second = frame->editNotebook->GetSelection();
    ASSERT_EQ(second, 1);
    ASSERT_EQ(Session(second), Session(0));
    EXPECT_EQ(SessionIdShownIn(0), SessionIdShownIn(second));
    // A temporary table of one tab is seen in the other.
    Select(0);
    Run("create temporary table tab_shared (n int)");
    Select(second);
    Run("select count(*) from tab_shared");
    EXPECT_EQ(Cell(second, 0, 0), "0");

    Select(0);
    Start("select sleep(1), 'first'");
    Select(second);
    Start("select 'waited'");
    EXPECT_TRUE(frame->editNotebook->GetPageText(second).EndsWith("(queued)"))
        << frame->editNotebook->GetPageText(second);
    EXPECT_TRUE(MessageText(frame->editNotebook->PageResults(second)).Contains("waits for the session"));
    EXPECT_TRUE(WaitUntil([&] { return Cell(second, 0, 0) == "waited"; }, 20000));
    EXPECT_EQ(Cell(0, 0, 1), "first");
    EXPECT_FALSE(frame->editNotebook->GetPageText(second).EndsWith("(queued)"));

    // Stop in the waiting tab drops its run; the running tab's run goes on.
    Select(0);
    Start("select sleep(2)");
    Select(second);
    Start("select 'dropped'");
    frame->ProcessCommand(ID_MENU_STOP);
    RunPendingEvents(50);
    EXPECT_TRUE(Session(0)->Busy());
    EXPECT_TRUE(WaitUntil([&] { return !Session(0)->Busy(); }, 20000));
    RunPendingEvents(300);
    EXPECT_NE(Cell(second, 0, 0), "dropped");
    Run("drop temporary table tab_shared");
}

}  // namespace
