// The History pane on a real frame: runs land in it, the search finds them,
// double-click puts a text into the editor and Enter runs it.
#include <gtest/gtest.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "db/connection.h"
#include "history/history_pane.h"
#include "history/history_recorder.h"
#include "history/history_rows.h"
#include "tests/app/appearance_reset.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/screen_sample.h"
#include "ui/palette.h"
#include "ui/window_ids.h"

namespace {

// The tests share one history with whatever was recorded before, so they search for a text of
// their own before counting entries. Call Run first and Search afterwards.
class HistoryPaneTest : public FrameTest {
protected:
    // Runs a text the way the editor's run keys do and waits until the
    // history has it.
    void Run(const wxString& sql)
    {
        Editor()->RunText(sql, false, 0);
        // Order matters: the run has to be over before waiting for its entry to be written.
        WaitForRuns();
        Written();
    }

    void Written()
    {
        // A failed ASSERT leaves just this helper, and the test goes on. The events processed
        // afterwards let the pane catch up with the new entry.
        ASSERT_TRUE(frame->historyRecorder->WaitWritten(20000));
        RunPendingEvents(50);
    }

    void Search(const wxString& words)
    {
        frame->historyPane->SearchBox()->SetValue(words);
        RunPendingEvents(20);
    }

    std::vector<std::string> Shown() const
    {
        std::vector<std::string> texts;
        for (const HistoryEntry& entry : frame->historyPane->Entries())
            texts.push_back(entry.sql);
        return texts;
    }
};

TEST_F(HistoryPaneTest, RunsAreListedSearchedOpenedAndRunAgain)
{
    // The current time in milliseconds makes the word new for each run of the test, so older
    // entries cannot match. It serves as alias, table and user name, which puts it into all three
    // statements.
    const std::string marker = "probe" + std::to_string(wxGetUTCTimeMillis().GetValue());
    Run("select 1 as " + marker);
    Run("select nothing_here from " + marker);
    // A password never reaches the history, also from a statement that failed.
    Run("ALTER USER 'nobody_" + marker + "'@'x' IDENTIFIED BY 'topsecret'");
    Menu(ID_MENU_HISTORY);
    ASSERT_TRUE(frame->auiManager.GetPane("History").IsShown());
    SaveScreenshot("history-pane");

    Search(marker);
    // The entries are indexed below, so a wrong count must stop here. The newest comes first:
    // entry 0 is the ALTER USER that ran last.
    ASSERT_EQ(Shown().size(), 3u);
    const std::vector<HistoryEntry> entries = frame->historyPane->Entries();
    EXPECT_EQ(entries[0].sql, "ALTER USER 'nobody_" + marker + "'@'x' IDENTIFIED BY '***'");
    EXPECT_FALSE(entries[0].error.empty());
    EXPECT_EQ(entries[1].sql, "select nothing_here from " + marker);
    // The table does not exist; the check asks only that the error number starts with 1.
    EXPECT_NE(entries[1].error.find("Error 1"), std::string::npos) << entries[1].error;
    EXPECT_EQ(entries[2].sql, "select 1 as " + marker);
    EXPECT_EQ(entries[2].error, "");
    EXPECT_EQ(entries[2].rows, 1);
    EXPECT_EQ(entries[2].database, TestServerParams().db);
    EXPECT_EQ(entries[2].user, TestServerParams().user);
    EXPECT_EQ(entries[2].port, TestServerParams().port);
    EXPECT_EQ(frame->historyPane->List()->GetItemCount(), 3);
    EXPECT_EQ(frame->historyPane->List()->GetItemText(2, HistoryStatementColumn), "select 1 as " + marker);
    EXPECT_EQ(frame->historyPane->List()->GetItemText(2, HistoryResultColumn), "OK");

    // The words need not be adjacent: "select nothing_here from" plus the marker matches, while
    // the ALTER statement has no "select" and drops out.
    Search("select " + marker);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"select nothing_here from " + marker, "select 1 as " + marker}));

    // Another connection's run shows under "All connections" only.
    HistoryEntry elsewhere;
    elsewhere.sql = "select 2 as " + marker;
    elsewhere.host = "elsewhere.example";
    elsewhere.port = 3306;
    elsewhere.user = "someone";
    RecordHistory(elsewhere);
    Written();
    // The new text does match the search still in the box, so it is the scope that hides it.
    EXPECT_EQ(Shown().size(), 2u);
    frame->historyPane->ScopeChoice()->SetSelection(1);
    // SetSelection sends no event in wxWidgets, so the choice event is delivered by hand.
    wxCommandEvent scope(wxEVT_CHOICE, ID_HISTORY_SCOPE);
    frame->historyPane->ScopeChoice()->HandleWindowEvent(scope);
    RunPendingEvents(20);
    EXPECT_EQ(Shown().front(), "select 2 as " + marker);
    // Back to the first scope, to keep the entry from elsewhere out of the counts below.
    frame->historyPane->ScopeChoice()->SetSelection(0);
    frame->historyPane->ScopeChoice()->HandleWindowEvent(scope);
    RunPendingEvents(20);

    // Double-click: the text goes into the editor, nothing runs.
    Search("select 1 as " + marker);
    ASSERT_EQ(Shown().size(), 1u);
    Editor()->SetText("-- before\n");
    // The cursor goes to the end so that the opened text lands after the comment line.
    Editor()->DocumentEnd();
    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, ID_HISTORY_LIST);
    activated.m_itemIndex = 0;
    activated.SetEventObject(frame->historyPane->List());
    frame->historyPane->List()->HandleWindowEvent(activated);
    RunPendingEvents(20);
    EXPECT_EQ(Editor()->GetText(), "-- before\nselect 1 as " + marker);
    EXPECT_FALSE(frame->editNotebook->CurrentConnection()->Busy());

    // Enter on the list runs the selected entry again.
    wxListCtrl* list = frame->historyPane->List();
    list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->SetFocus();
    // The key goes to whichever window has the focus, and the focus may arrive late. The list can
    // hold it in a child window, hence the descendant check.
    ASSERT_TRUE(WaitUntil([list] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == list || list->IsDescendant(focus));
    }));
    wxUIActionSimulator().Char(WXK_RETURN);
    WaitForRuns();
    Written();
    Search("select 1 as " + marker);
    // The repeated run is an entry of its own beside the first, and running from the list leaves
    // the editor's text alone.
    EXPECT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Editor()->GetText(), "-- before\nselect 1 as " + marker);
}

// Why the history is not kept reads in either appearance, also after a switch.
TEST_F(HistoryPaneTest, TheProblemLineReadsInBothAppearances)
{
    Menu(ID_MENU_HISTORY);
    frame->historyPane->ShowProblem("The history is not kept: the file cannot be written.");
    wxStaticText* line = frame->historyPane->ProblemLine();
    for (int item : {ID_MENU_APPEARANCE_DARK, ID_MENU_APPEARANCE_LIGHT}) {
        SCOPED_TRACE(item == ID_MENU_APPEARANCE_DARK ? "dark" : "light");
        Menu(item);
        wxColour shown;
        EXPECT_GE(ScreenTextContrast(line, wxRect(line->GetClientSize()), &shown), minimumContrast)
            << "on " << shown.GetAsString(wxC2S_HTML_SYNTAX);
    }
    RestoreSystemAppearance();
}

}  // namespace
