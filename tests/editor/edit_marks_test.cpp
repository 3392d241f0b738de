// The failure mark on a real editor page, for errors the real server gives.
#include <memory>

#include <gtest/gtest.h>

#include "db/connect_server.h"
#include "db/query_batch.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "editor/statement_split.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_server.h"
#include "tests/support/work_frame.h"
#include "tests/support/wx_print.h"

namespace {

// The page closes the connection it was given.
struct HandleCloser {
    // Empty on purpose: a mysql_close here would close the connection a second time after the page
    // has closed it. The pointer only holds the handle and hands it out.
    void operator()(MYSQL*) const {}
};
using HandlePtr = std::unique_ptr<MYSQL, HandleCloser>;

// How a run ended: the results that came back before the error, and its text.
struct RunOutcome {
    // Counts the nodes in front of the first ResultError, or all of them when the list holds no
    // error.
    int resultsBefore = 0;
    wxString error;
};

// Runs sql and reduces the batch to what the tests need. An error node in the list ends the walk.
// Without one, the handle is asked for its status, and error stays empty when that reports no
// error either.
RunOutcome RunUntilError(MYSQL* handle, const wxString& sql)
{
    RunOutcome outcome;
    BatchPtr batch(RunBatch(handle, sql.utf8_str()));
    // A null batch counts as an empty list, so the handle's status below decides the outcome.
    for (ResultNode* node = batch ? batch->head : nullptr; node; node = node->next) {
        if (node->kind == ResultError) {
            outcome.error = wxString::FromUTF8(node->text.value_or(std::string()));
            return outcome;
        }
        ++outcome.resultsBefore;
    }
    // A later statement's error stays in the handle.
    NodePtr status(MakeStatusNode(handle, nullptr));
    if (status && status->kind == ResultError)
        outcome.error = wxString::FromUTF8(status->text.value_or(std::string()));
    return outcome;
}

// The text the indicator covers, when it covers one stretch.
wxString MarkedText(Edit* editor, int indicator)
{
    // start stays -1 until a covered position turns up; end is one past the last covered one.
    int start = -1;
    int end = -1;
    for (int position = 0; position < editor->GetLength(); ++position) {
        if (!editor->IndicatorValueAt(indicator, position))
            continue;
        // With 3, 4 and 5 covered, start is 3 and end grows to 6. If 8 is covered too, end (6)
        // differs from 8, and the gap is reported instead of a text.
        if (start < 0)
            start = position;
        else if (end != position)
            return "<more than one stretch>";
        end = position + 1;
    }
    return start < 0 ? wxString() : editor->GetTextRange(start, end);
}

class EditMarksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle.reset(ConnectTestHandle(TestServerParams().db));
        ASSERT_NE(handle, nullptr);
        frame = new WorkFrame("marks test", wxSize(900, 700));
        frame->editNotebook->AddEditPage(handle.get(), "marks");
        editor = frame->editNotebook->GetPageEditors().front();
    }
    void TearDown() override
    {
        // Destroy only schedules the deletion of a top level window. The events run afterwards let
        // it happen before the next test builds its frame.
        frame->Destroy();
        RunPendingEvents(10);
    }

    HandlePtr handle;
    WorkFrame* frame = nullptr;
    Edit* editor = nullptr;
};

TEST_F(EditMarksTest, TheFailedStatementIsMarkedAndTheCaretGoesToTheErrorLine)
{
    struct Case {
        const char* what;
        const char* page;
        // Looked up with Find, which takes the first occurrence, so this text must not appear
        // earlier in the page.
        const char* sentFrom;  // what was sent starts here (selection); null for the whole text
        const char* failed;
        const char* caretBefore;  // the caret ends up just before this
    };
    const Case cases[] = {
        {"second of three", "select 'ünï';\nselect no_such_column;\nselect 3;", nullptr,
         "select no_such_column;", "select no_such_column"},
        {"line 2 of a statement, sent as a selection",
         "select 'not sent';\nselect 1;\n-- the third\nselect 2,\n    3 x y;\nselect 4;", "select 1;",
         "-- the third\nselect 2,\n    3 x y;", "3 x y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString page = wxString::FromUTF8(c.page);
        editor->SetText(page);
        const int sentCharacters = c.sentFrom ? page.Find(c.sentFrom) : 0;
        // Find counts characters, but editor positions count UTF-8 bytes, so PositionRelative
        // converts. In the second case "select 1;" starts at character 19 and, with only ASCII
        // before it, also at byte 19.
        const int offset = editor->PositionRelative(0, sentCharacters);
        const wxString sent = editor->GetTextRange(offset, editor->GetLength());

        const RunOutcome outcome = RunUntilError(handle.get(), sent);
        ASSERT_FALSE(outcome.error.empty());
        // The count of earlier results leads to the failed statement within sent. Passing offset
        // makes the span come back in page positions, which MarkFailedStatement takes as they are.
        const FailedStatement failed =
            LocateFailedStatement(sent, offset, outcome.resultsBefore, outcome.error);
        ASSERT_TRUE(failed.IsValid()) << outcome.error;
        // The caret starts away from the error, so the position check below passes only if marking
        // moves it.
        editor->GotoPos(0);
        editor->MarkFailedStatement(failed.span.start, failed.span.end, failed.line);

        EXPECT_EQ(MarkedText(editor, Edit::failureIndicator), wxString::FromUTF8(c.failed))
            << outcome.error;
        // In the first case the failed statement starts at character 14 but at byte 16, because
        // 'ü' and 'ï' take two bytes each. Comparing with the plain Find result would be wrong
        // there.
        EXPECT_EQ(editor->GetCurrentPos(),
                  editor->PositionRelative(0, page.Find(wxString::FromUTF8(c.caretBefore))))
            << outcome.error;
        if (failed.line > 1)
            SaveScreenshot("editor_failure_mark");

        // The next edit takes the mark away.
        editor->InsertText(editor->GetLength(), "\n");
        EXPECT_EQ(MarkedText(editor, Edit::failureIndicator), "");
    }

    // So does the next run's clearing.
    editor->MarkFailedStatement(0, 6, 0);
    // The page of the last case is still loaded and begins with "select", which fills bytes 0 to
    // 6.
    ASSERT_EQ(MarkedText(editor, Edit::failureIndicator), "select");
    editor->ClearFailureMark();
    EXPECT_EQ(MarkedText(editor, Edit::failureIndicator), "");
}

TEST_F(EditMarksTest, ARunThatFailsMarksItsStatementWhenItEnds)
{
    const wxString page = wxString::FromUTF8("select 'ünï' as a;\nselect nope;\nselect 3;");
    editor->SetText(page);
    ASSERT_TRUE(editor->RunText(editor->GetText(), false, 0));
    // RunText returns while the run is still going, so the mark can be checked only once the
    // notebook reports no run in flight and the pending events have been handled.
    EXPECT_TRUE(WaitUntil([&] { return !frame->editNotebook->AnyRunInFlight(); }, 60000));
    RunPendingEvents(20);
    EXPECT_EQ(MarkedText(editor, Edit::failureIndicator), "select nope;");
    EXPECT_EQ(editor->GetCurrentPos(), editor->PositionRelative(0, page.Find("select nope")));

    // The next run that starts clears it; one that succeeds marks nothing.
    ASSERT_TRUE(editor->RunText("select 'fine'", false, 0));
    // No events are handled between RunText and this check, so the old mark has to be gone by the
    // time RunText returns, not just when the run ends.
    EXPECT_EQ(MarkedText(editor, Edit::failureIndicator), "");
    EXPECT_TRUE(WaitUntil([&] { return !frame->editNotebook->AnyRunInFlight(); }, 60000));
    RunPendingEvents(20);
    EXPECT_EQ(MarkedText(editor, Edit::failureIndicator), "");
}

}  // namespace
