// The frame while a run is in flight: the Stop command, and the commands that
// must not use a busy connection or must stop its run first.
#include <wx/grid.h>
#include <wx/treectrl.h>

#include "connect/conn_dlg.h"
#include "db/connection.h"
#include "schema/schema_batch.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/conn_dlg_expect.h"
#include "tests/support/message_page.h"
#include "ui/window_ids.h"

namespace {

class FrameRunTest : public FrameTest {
protected:
    // Starts a run the way the Build menu does, without waiting for its end.
    void StartRun(const wxString& sql)
    {
        Editor()->SetText(sql);
        Editor()->SetSavePoint();
        frame->ProcessCommand(ID_MENU_RUN_ALL);
        RunPendingEvents(20);
    }
    bool StopEnabled()
    {
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        frame->GetMenuBar()->UpdateMenus();
        return frame->GetToolBar()->GetToolEnabled(ID_TOOL_STOP) &&
               frame->GetMenuBar()->IsEnabled(ID_MENU_STOP);
    }
    bool StopDisabled()
    {
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        frame->GetMenuBar()->UpdateMenus();
        return !frame->GetToolBar()->GetToolEnabled(ID_TOOL_STOP) &&
               !frame->GetMenuBar()->IsEnabled(ID_MENU_STOP);
    }
    int GridRows()
    {
        const auto& grids = frame->CurrentResults()->GetGrids();
        return grids.empty() ? 0 : grids[0]->GetNumberRows();
    }
    const char* streaming = "select a.seq as n, repeat('x', 40) as filler from seq_1_to_100000 a, seq_1_to_100 b";
};

TEST_F(FrameRunTest, StopIsEnabledOnlyWhileThePagesRunIsInFlightAndEndsIt)
{
    EXPECT_TRUE(StopDisabled());
    StartRun(streaming);
    EXPECT_TRUE(WaitUntil([&] { return GridRows() > 5000; }));
    EXPECT_TRUE(StopEnabled());
    SaveScreenshot("frame-grid-filling-with-stop-enabled");

    frame->ProcessCommand(ID_MENU_STOP);
    WaitForRuns();
    EXPECT_TRUE(StopDisabled());
    const wxString messages = MessageText(frame->CurrentResults());
    EXPECT_TRUE(messages.Contains("Error 1317: ")) << messages;
    EXPECT_GT(GridRows(), 5000);
    EXPECT_TRUE(Status(4).EndsWith(" sec"));

    // The page's connection answers the next run.
    Editor()->SetText("select 'next' as after_stop");
    Menu(ID_MENU_RUN_ALL);
    EXPECT_EQ(MessageText(frame->CurrentResults()), "\n1 rows in set\n");
}

TEST_F(FrameRunTest, CommandsOnABusyConnectionSayItAndDoNothing)
{
    const char* busy = "A statement is still running on this connection.";
    StartRun("select sleep(3)");
    wxTreeItemIdValue cookie;
    const wxTreeItemId server = frame->schemaTree->GetFirstChild(frame->schemaTree->GetRootItem(), cookie);
    frame->schemaTree->SelectItem(server);
    // Refresh reads on the connection's catalogue session, which the tab's
    // run leaves free; the others need the tab's session.
    EXPECT_TRUE(WaitUntil([&] { return frame->editNotebook->CatalogueSession(0) != nullptr; }));
    for (int id : {ID_SCHEMA_SERVER_CLOSE, ID_SCHEMA_SERVER_RECONNECT}) {
        SCOPED_TRACE(id);
        wxCommandEvent command(wxEVT_MENU, id);
        wxTEST_DIALOG(frame->ProcessWindowEvent(command), ExpectBox(busy, "Message", wxID_OK));
    }
    wxCommandEvent refresh(wxEVT_MENU, ID_SCHEMA_SERVER_REFRESH);
    frame->ProcessWindowEvent(refresh);
    EXPECT_TRUE(WaitUntil([&] { return !frame->editNotebook->CatalogueSession(0)->Busy(); }));
    EXPECT_TRUE(frame->editNotebook->PageConnection(0)->Busy());
    wxTEST_DIALOG(frame->ProcessCommand(ID_MENU_RUN_ALL), ExpectBox(busy, "Message", wxID_OK));
    EXPECT_EQ(frame->editNotebook->GetPageCount(), 1u);
    EXPECT_TRUE(frame->schemaTree->ItemHasChildren(server));
    // The encoding stays as it was.
    frame->encodingChoice->SetSelection(2);
    wxCommandEvent event(wxEVT_CHOICE, ID_ENCODING_CHOICE);
    event.SetInt(2);
    wxTEST_DIALOG(frame->encodingChoice->HandleWindowEvent(event), ExpectBox(busy, "Message", wxID_OK));
    EXPECT_EQ(frame->encodingChoice->GetSelection(), 0);
    WaitForRuns();
    EXPECT_EQ(frame->queryLog->GetText(), "# Tab test\nselect sleep(3)\n");
}

TEST_F(FrameRunTest, EncodingStaysWhileAnotherPagesConnectionIsBusy)
{
    wxTEST_DIALOG(Tool(ID_TOOL_NEW_CONNECTION),
                  wxExpectModal<ConnDlg>(ConnDlgAction::Connect).TestServer().SaveAs("second"));
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 2u);
    frame->editNotebook->SetSelection(0);
    RunPendingEvents(20);
    StartRun("SELECT SLEEP(2)");
    frame->editNotebook->SetSelection(1);
    // The second page's own connection is idle, so the refusal below can only come from the first
    // page's run.
    ASSERT_TRUE(WaitUntil([&] { return !frame->editNotebook->CurrentConnection()->Busy(); }));
    ASSERT_TRUE(frame->editNotebook->PageConnection(0)->Busy());

    // The converter serves every page: the first page's run may be using it.
    frame->encodingChoice->SetSelection(1);
    wxCommandEvent event(wxEVT_CHOICE, ID_ENCODING_CHOICE);
    event.SetEventObject(frame->encodingChoice);
    event.SetInt(1);
    wxTEST_DIALOG(frame->encodingChoice->HandleWindowEvent(event),
                  ExpectBox("A statement is still running on this connection.", "Message", wxID_OK));
    EXPECT_EQ(frame->encodingChoice->GetSelection(), 0);
    // The converter in use must be unchanged too, not just the entry shown.
    EXPECT_EQ(ActiveConvName(), "System Default");

    // Once the run has ended the same choice is taken.
    WaitForRuns();
    Choose(frame->encodingChoice, 1);
    EXPECT_EQ(frame->encodingChoice->GetSelection(), 1);
    EXPECT_EQ(ActiveConvName(), "GBK");
}

TEST_F(FrameRunTest, ExitMidRunAsksStopsTheRunAndEnds)
{
    StartRun("select sleep(30)");
    wxTEST_DIALOG(frame->ProcessCommand(ID_MENU_EXIT),
                  ExpectBox("A statement is still running. Stop it and exit?", "Exit", wxID_NO));
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->IsBeingDeleted());

    // Read while the page still exists; after Exit its connection is gone and the id could not be
    // asked for.
    const unsigned long thread = frame->editNotebook->CurrentConnection()->ServerThreadId();
    wxStopWatch watch;
    wxTEST_DIALOG(frame->ProcessCommand(ID_MENU_EXIT),
                  ExpectBox("A statement is still running. Stop it and exit?", "Exit", wxID_YES));
    RunPendingEvents(50);
    EXPECT_FALSE(frame);
    // Well under the 30 seconds of the sleep, so Exit cannot have waited for the statement to
    // finish.
    EXPECT_LT(watch.Time(), 15000);
    // The session is closed on the server, not left sleeping.
    MYSQL* admin = ConnectTestHandle();
    // Starts as "1" so that the loop runs at least once. The server may drop the session a little
    // late, so up to 50 tries with pauses of 100 ms allow about 5 seconds.
    std::string count = "1";
    for (int i = 0; i < 50 && count != "0"; ++i) {
        count = QueryValue(admin, "select count(*) from information_schema.processlist where id = " +
                                      std::to_string(thread));
        if (count != "0")
            RunPendingEvents(100);
    }
    EXPECT_EQ(count, "0");
    CloseHandle(admin);
}

// Exit asks only for what the user started: Explain Analyze runs the user's
// statement; a read of the program's own (the schema browser's way to the
// server, as the tree's first statements take it) is stopped without a word.
TEST_F(FrameRunTest, ExitAsksOnlyForWhatTheUserStarted)
{
    Editor()->SetText("select sleep(30)");
    Editor()->SetSavePoint();
    frame->ExplainCurrentStatement(true);
    RunPendingEvents(20);
    ASSERT_TRUE(frame->editNotebook->AnyRunInFlight());
    wxTEST_DIALOG(frame->ProcessCommand(ID_MENU_EXIT),
                  ExpectBox("A statement is still running. Stop it and exit?", "Exit", wxID_NO));
    ASSERT_TRUE(frame);
    frame->StopCurrentRun();
    WaitForRuns();

    Connection* connection = frame->editNotebook->CurrentConnection();
    const unsigned long thread = connection->ServerThreadId();
    ASSERT_TRUE(QueryOnConnection(
        connection,
        [](MYSQL* handle, SchemaBatches& batches) {
            batches.push_back(RunSchemaStatement(handle, "select sleep(30)"));
        },
        [](SchemaBatches&) {}));
    RunPendingEvents(20);
    ASSERT_TRUE(frame->editNotebook->AnyRunInFlight());
    wxStopWatch watch;
    {
        // No box at all: one would fail the test.
        wxTestingModalHook noBox(__FILE__, __LINE__, __WXFUNCTION__);
        frame->ProcessCommand(ID_MENU_EXIT);
        noBox.CheckUnmetExpectations();
    }
    RunPendingEvents(50);
    EXPECT_FALSE(frame);
    EXPECT_LT(watch.Time(), 15000);
    MYSQL* admin = ConnectTestHandle();
    std::string count = "1";
    for (int i = 0; i < 50 && count != "0"; ++i) {
        count = QueryValue(admin, "select count(*) from information_schema.processlist where id = " +
                                      std::to_string(thread));
        if (count != "0")
            RunPendingEvents(100);
    }
    EXPECT_EQ(count, "0") << "the read was left running on the server";
    CloseHandle(admin);
}

TEST_F(FrameRunTest, NewMidRunAsksThenStopsTheRunFirst)
{
    StartRun("select sleep(30)");
    wxTEST_DIALOG(frame->ProcessCommand(ID_MENU_NEW),
                  ExpectBox("A statement is still running on this connection. Stop it?", "New", wxID_NO));
    EXPECT_EQ(Editor()->GetText(), "select sleep(30)");
    EXPECT_TRUE(frame->editNotebook->AnyRunInFlight());

    wxTEST_DIALOG(frame->ProcessCommand(ID_MENU_NEW),
                  ExpectBox("A statement is still running on this connection. Stop it?", "New", wxID_YES));
    EXPECT_EQ(Editor()->GetText(), "");
    WaitForRuns();
    EXPECT_TRUE(MessageText(frame->CurrentResults()).Contains("Error 1317: "));
}

}  // namespace
