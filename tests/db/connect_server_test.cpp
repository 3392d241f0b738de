#include <string>

#include <gtest/gtest.h>

#include "db/connect_server.h"
#include "db/handle_info.h"
#include "db/query_batch.h"
#include "tests/support/test_server.h"
#include "tests/support/wx_print.h"

namespace {

// Converts with the C locale's charset. Bytes that are not valid in it give an empty string.
wxString Wide(const std::string& text)
{
    return wxString(text.c_str(), wxConvLibc);
}

TEST(ConnectServer, ConnectsWithMultiStatementsAndKeepsConnectionData)
{
    const TestServer& server = TestServerParams();
    MYSQL* handle = NewHandle();
    ASSERT_EQ(ConnectServer(handle, Wide(server.host), Wide(server.user), Wide(server.password),
                            Wide(server.db), wxString::Format("%u", server.port)),
              handle);
    EXPECT_EQ(HandleHostBytes(handle), server.host);
    EXPECT_EQ(HandleUserBytes(handle), server.user);
    EXPECT_EQ(HandleDbBytes(handle), server.db);
    EXPECT_FALSE(HandleServerVersionText(handle).empty());
    BatchPtr batch(RunBatch(handle, "select 1; select 2"));
    EXPECT_EQ(batch->count, 2);
    // The handle's database follows USE.
    BatchPtr use(RunBatch(handle, "use mysql"));
    EXPECT_EQ(HandleDbBytes(handle), "mysql");
    CloseHandle(handle);
}

TEST(ConnectServer, FailureLeavesTheServerErrorInStatusText)
{
    const TestServer& server = TestServerParams();
    struct Case {
        const char* what;
        wxString user;
        wxString password;
        wxString port;
        const char* textPart;
    };
    const Case cases[] = {
        {"wrong password", Wide(server.user), "wrong-password", wxString::Format("%u", server.port),
         "Access denied"},
        {"unknown user", "nobody-here", "x", wxString::Format("%u", server.port), "Access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MYSQL* handle = NewHandle();
        // Null reports the failure without giving up the handle, which the next line still reads
        // for the error text.
        EXPECT_EQ(ConnectServer(handle, Wide(server.host), c.user, c.password, "", c.port), nullptr);
        EXPECT_TRUE(StatusText(handle).Contains(c.textPart)) << StatusText(handle);
        // The same handle may be used again after correcting the fields.
        EXPECT_EQ(ConnectServer(handle, Wide(server.host), Wide(server.user), Wide(server.password),
                                "", wxString::Format("%u", server.port)),
                  handle);
        CloseHandle(handle);
    }
}

TEST(ConnectServer, EmptyOrNonNumericPortMeansTheDefaultPort)
{
    // Port 0 is the library's default (3306), where no test server listens:
    // so the attempt fails with a "can't connect" error rather than a parse error.
    const TestServer& server = TestServerParams();
    for (const wxString& port : {wxString(), wxString("abc")}) {
        MYSQL* handle = NewHandle();
        if (ConnectServer(handle, Wide(server.host), Wide(server.user), Wide(server.password), "", port)) {
            // A server of the machine's own answers on the default port: fine too.
            EXPECT_NE(HandleServerVersionText(handle), "");
        } else {
            EXPECT_TRUE(StatusText(handle).Contains("Can't connect")) << StatusText(handle);
        }
        CloseHandle(handle);
    }
}

TEST(ReconnectHandle, ReconnectsAKilledConnectionOnTheSameHandle)
{
    MYSQL* handle = ConnectTestHandle(TestServerParams().db);
    ASSERT_NE(handle, nullptr);
    const std::string before = QueryValue(handle, "select connection_id()");
    // The kill comes from another session, so the client side of handle does not know yet that its
    // connection is gone.
    ExecAdminSql("kill " + before);

    EXPECT_EQ(ReconnectHandle(handle), handle) << StatusText(handle);
    const std::string after = QueryValue(handle, "select connection_id()");
    EXPECT_NE(after, before);
    // Asks the server, not the handle, so it shows that the new session has the database selected
    // again.
    EXPECT_EQ(QueryValue(handle, "select database()"), TestServerParams().db);
    CloseHandle(handle);
}

TEST(ReconnectHandle, ReconnectsAConnectionKilledInsideATransaction)
{
    MYSQL* handle = ConnectTestHandle(TestServerParams().db);
    ASSERT_NE(handle, nullptr);
    ExecSql(handle, "start transaction");
    ExecAdminSql("kill " + QueryValue(handle, "select connection_id()"));

    // The library refuses its own reconnection while the handle says a
    // transaction is open; the transaction is gone with the session anyway.
    EXPECT_EQ(ReconnectHandle(handle), handle) << StatusText(handle);
    // A round trip on the new session, because the returned pointer alone does not prove that
    // statements run.
    EXPECT_EQ(QueryValue(handle, "select 7"), "7");
    CloseHandle(handle);
}

TEST(ReconnectHandle, LiveConnectionStaysAsItIs)
{
    MYSQL* handle = ConnectTestHandle();
    ASSERT_NE(handle, nullptr);
    const std::string before = QueryValue(handle, "select connection_id()");
    EXPECT_EQ(ReconnectHandle(handle), handle);
    // An unchanged id means that no new session was opened, so session state such as temporary
    // tables is kept.
    EXPECT_EQ(QueryValue(handle, "select connection_id()"), before);
    CloseHandle(handle);
}

}  // namespace
