// New Connection from the frame, with the connection dialog answered as a user would.
#include "app/window_ids.h"
#include "connect/conn_dlg.h"
#include "connect/new_connection.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/conn_dlg_expect.h"

namespace {

class NewConnectionTest : public FrameTest {
protected:
    int ServerNodes() const
    {
        const wxTreeItemId root = frame->schemaTree->GetRootItem();
        return root.IsOk() ? static_cast<int>(frame->schemaTree->GetChildrenCount(root, false)) : 0;
    }

    static int OpenConnections()
    {
        std::unique_ptr<MYSQL, void (*)(MYSQL*)> admin(ConnectTestHandle(), CloseHandle);
        return std::stoi(QueryValue(admin.get(),
                                    "select count(*) from information_schema.processlist where user = '" +
                                        TestServerParams().user + "'")) -
               1;
    }

    // Runs "select database()" through the frame's Run All on the given page.
    wxString DatabaseSeenByPage(int page)
    {
        frame->editNotebook->SetSelection(page);
        RunPendingEvents(20);
        Editor()->SetText("select database() as d");
        Menu(ID_MENU_RUN_ALL);
        const auto pages = frame->resultNotebook->GetPages();
        return pages.empty() ? wxString() : pages[0]->Cell(1);
    }
};

TEST_F(NewConnectionTest, CancelledChangesNothing)
{
    const int nodes = ServerNodes();
    const unsigned choices = frame->dbChoice->GetCount();
    const int connections = OpenConnections();

    wxTEST_DIALOG(Menu(ID_MENU_NEW_CONNECTION), wxExpectModal<ConnDlg>(ConnDlgAction::Close));
    // A failed attempt first, then the dialog closed.
    wxTEST_DIALOG(Tool(ID_TOOL_NEW_CONNECTION),
                  wxExpectModal<ConnDlg>(ConnDlgAction::Connect).TestServer().Pwd("wrong password"),
                  wxExpectModal<wxMessageDialog>(wxOK));

    EXPECT_EQ(frame->editNotebook->GetPageCount(), 1u);
    EXPECT_EQ(frame->editNotebook->GetPageHandles().size(), 1u);
    EXPECT_EQ(ServerNodes(), nodes);
    EXPECT_EQ(frame->dbChoice->GetCount(), choices);
    EXPECT_EQ(Status(3), wxString(TestServerParams().db));
    EXPECT_EQ(OpenConnections(), connections);
}

TEST_F(NewConnectionTest, ConnectedAddsAPageAndAServerNodeOnItsOwnConnection)
{
    const std::string odd = TestServerParams().oddDb;
    const int connections = OpenConnections();
    wxTEST_DIALOG(Tool(ID_TOOL_NEW_CONNECTION),
                  wxExpectModal<ConnDlg>(ConnDlgAction::Connect).TestServer().Db(wxString::FromUTF8(odd)).SaveAs("second"));

    ASSERT_EQ(frame->editNotebook->GetPageCount(), 2u);
    EXPECT_EQ(frame->editNotebook->GetPageText(1), "second");
    EXPECT_EQ(frame->editNotebook->GetSelection(), 1);
    EXPECT_EQ(ServerNodes(), 2);
    EXPECT_EQ(Status(3), wxString::FromUTF8(odd));
    EXPECT_EQ(OpenConnections(), connections + 1);
    const auto handles = frame->editNotebook->GetPageHandles();
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_NE(handles[0], handles[1]);

    // Each page runs on its own connection, and the page change shows the
    // page's own current database.
    EXPECT_EQ(DatabaseSeenByPage(0), wxString(TestServerParams().db));
    EXPECT_EQ(Status(3), wxString(TestServerParams().db));
    EXPECT_EQ(DatabaseSeenByPage(1), wxString::FromUTF8(odd));
    EXPECT_EQ(Status(3), wxString::FromUTF8(odd));
    SaveScreenshot("frame-two-connections");
}

}  // namespace
