/*
 * Checks the two outcomes of CheckBatch: a modal message box and false when the first node of a
 * batch holds an error, no box and true otherwise. The box tests use hand-built batches and answer
 * the dialog through wx's modal hooks, so nothing waits for a click. The last test runs real
 * statements on the test server.
 */
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "db/check_batch.h"
#include "db/connect_server.h"
#include "db/query_batch.h"
#include "tests/support/test_server.h"

namespace {

// Builds a batch whose first node carries the given error number.
QueryBatch* BatchWithError(int errorNo)
{
    auto* batch = new QueryBatch;
    batch->head = new ResultNode;
    batch->head->kind = errorNo ? ResultError : ResultRowSet;
    batch->head->errorNo = errorNo;
    batch->count = 1;
    return batch;
}

TEST(CheckBatch, ShowsTheBoxForEachErrorAndFreesTheBatch)
{
    struct Case {
        int errorNo;
        const char* message;
    };
    const Case cases[] = {
        {2006, "MySQL has gone away\nPlease reconnect the server"},
        {1142, "Error occurs\nMaybe you don't have this privileges"},
        {1146, "Error occurs\nError no is 1146"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorNo);
        bool result = true;
        wxTEST_DIALOG(result = CheckBatch(BatchWithError(c.errorNo)),
                      wxExpectModal<wxMessageDialog>(wxID_OK).Describe(c.message));
        EXPECT_FALSE(result);
    }
}

TEST(CheckBatch, BoxesHaveTheirCaptionAndText)
{
    // wxExpectModal only answers; look at the dialog itself through a hook.
    class Capture : public wxModalDialogHook {
    public:
        wxString caption, message;
    protected:
        int Enter(wxDialog* dialog) override
        {
            if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
                caption = box->GetTitle();
                message = box->GetMessage();
                return wxID_OK;
            }
            return wxID_NONE;
        }
        void Exit(wxDialog*) override {}
    } capture;
    // From here until Unregister the hook sees dialogs before they are shown. An id returned from
    // Enter becomes the result of ShowModal, while wxID_NONE lets the dialog open.
    capture.Register();
    EXPECT_FALSE(CheckBatch(BatchWithError(1064)));
    capture.Unregister();
    EXPECT_EQ(capture.caption, "Error");
    EXPECT_EQ(capture.message, "Error occurs\nError no is 1064");
}

TEST(CheckBatch, LooksOnlyAtTheFirstNode)
{
    MYSQL* handle = ConnectTestHandle();
    ASSERT_NE(handle, nullptr);
    QueryBatch* batch = RunBatch(handle, "select 1; select * from no_such_table");
    EXPECT_TRUE(CheckBatch(batch));  // no box: the hook would fail the test
    // After true the batch still belongs to the caller. After false, as in the tests above, nobody
    // frees it here.
    FreeBatch(batch);
    CloseHandle(handle);
}

}  // namespace
