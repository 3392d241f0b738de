// New Connection from the frame, with the connection dialog answered as a user would.
#include "ui/window_ids.h"
#include "connect/conn_dlg.h"
#include "connect/new_connection.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/conn_dlg_expect.h"
#include "tests/support/tls_dlg_expect.h"

namespace {

class NewConnectionTest : public FrameTest {
protected:
    int ServerNodes() const
    {
        const wxTreeItemId root = frame->schemaTree->GetRootItem();
        // Counts direct children only, so databases loaded under a server node do not change the
        // result.
        return root.IsOk() ? static_cast<int>(frame->schemaTree->GetChildrenCount(root, false)) : 0;
    }

    // Counts the test user's sessions in the server's process list. The session opened here to ask
    // is listed too, hence the minus one: 3 rows mean 2 others. Other sessions of that user count
    // as well, so compare two results, not one with a fixed number.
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
        const auto pages = frame->CurrentResults()->GetPages();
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
    // A login refused for its password must not leave a session behind on the server.
    EXPECT_EQ(OpenConnections(), connections);
}

TEST_F(NewConnectionTest, ConnectedAddsAPageAndAServerNodeOnItsOwnConnection)
{
    const std::string odd = TestServerParams().oddDb;
    // Each connection has a session of its own for the tree besides its tab's.
    ASSERT_TRUE(WaitUntil([&] { return frame->editNotebook->CatalogueSession(0) != nullptr; }));
    const int connections = OpenConnections();
    wxTEST_DIALOG(Tool(ID_TOOL_NEW_CONNECTION),
                  wxExpectModal<ConnDlg>(ConnDlgAction::Connect).TestServer().Db(wxString::FromUTF8(odd)).SaveAs("second"));
    ASSERT_TRUE(WaitUntil([&] { return frame->editNotebook->CatalogueSession(1) != nullptr; }));

    ASSERT_EQ(frame->editNotebook->GetPageCount(), 2u);
    EXPECT_EQ(frame->editNotebook->GetPageText(1), "second");
    EXPECT_EQ(frame->editNotebook->GetSelection(), 1);
    EXPECT_EQ(ServerNodes(), 2);
    EXPECT_EQ(Status(3), wxString::FromUTF8(odd));
    EXPECT_EQ(OpenConnections(), connections + 2);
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

TEST_F(NewConnectionTest, EncryptedConnectionShowsItsCipherOnTheServerNode)
{
    const TlsTestServer* tls = TlsTestServerParams();
    ASSERT_NE(tls, nullptr);
    // The TLS dialog opens from within the connection dialog, and the second expectation answers
    // it.
    wxTEST_DIALOG(Tool(ID_TOOL_NEW_CONNECTION),
                  wxExpectModal<ConnDlg>(ConnDlgAction::Connect)
                      .TestServer()
                      .Port(wxString::Format("%u", tls->port))
                      .Db("")
                      .SaveAs("secure")
                      .WithTlsDialog(),
                  wxExpectModal<TlsDlg>(TlsMode::Verified).CaFile(wxString::FromUTF8(tls->ca)));
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 2u);

    // The server sees the page's own session encrypted, with the cipher the
    // tree names.
    MYSQL* handle = frame->editNotebook->GetPageHandles()[1];
    BatchPtr status(RunBatch(handle, "SHOW STATUS LIKE 'Ssl_cipher'"));
    ASSERT_TRUE(status->head && status->head->kind == ResultRowSet && status->head->rows == 1);
    // Cells are counted from the column names: 0 and 1 are the two names, 2 is the variable and 3
    // its value. A null cell becomes an empty string, which fails the next check instead of
    // crashing.
    const wxString cipher = wxString::FromUTF8(status->head->Cell(3) ? status->head->Cell(3) : "");
    EXPECT_FALSE(cipher.empty());
    const wxTreeItemId root = frame->schemaTree->GetRootItem();
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = frame->schemaTree->GetFirstChild(root, cookie);
    const wxTreeItemId second = frame->schemaTree->GetNextChild(root, cookie);
    // Only the start is compared, so the test does not depend on the server's version number.
    EXPECT_TRUE(frame->schemaTree->GetItemText(second).StartsWith("secure (TLS " + cipher + ", MySQL "))
        << frame->schemaTree->GetItemText(second);
    EXPECT_FALSE(frame->schemaTree->GetItemText(first).Contains("TLS"));
    // Both links stay on this machine: nothing to note in the query log.
    EXPECT_FALSE(frame->queryLog->GetText().Contains("not encrypted"));

    frame->schemaTree->SelectItem(second);
    RunPendingEvents();
    SaveScreenshot("frame-tls-connection");
}

}  // namespace
