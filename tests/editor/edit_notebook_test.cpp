// Editor pages bound to their own connections: database lists and selections
// follow the selected page, and deletions keep the per-page arrays aligned.
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/statusbr.h>

#include "db/connect_server.h"
#include "db/connection.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "tests/support/work_frame.h"
#include "tests/editor/simulated_input.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_server.h"
#include "tests/support/wx_print.h"

namespace {

// A page closes its connection when it goes; a handle given to a page is
// not closed again here.
struct HandleCloser {
    // With an empty body, handles.clear() and the end of the fixture only forget the pointers; no
    // connection is closed by them.
    void operator()(MYSQL*) const {}
};
using HandlePtr = std::unique_ptr<MYSQL, HandleCloser>;

wxArrayString ChoiceItems(wxChoice* choice)
{
    return choice->GetStrings();
}

// Turns a tab separated list into the items the choice should show. Empty entries are dropped:
// "x\t\ty" gives x and y, and an empty list gives no items.
wxArrayString Split(const wxString& list)
{
    wxArrayString items;
    for (const wxString& item : wxSplit(list, '\t')) {
        if (!item.empty())
            items.Add(item);
    }
    return items;
}

class EditNotebookTest : public ::testing::Test {
protected:
    void SetUp() override { frame = new WorkFrame("editor test", wxSize(900, 700)); }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents(10);
    }

    // A page per list, each on a connection of its own.
    void AddPages(const std::vector<wxString>& lists)
    {
        for (size_t i = 0; i < lists.size(); ++i) {
            handles.emplace_back(ConnectTestHandle(TestServerParams().db));
            ASSERT_NE(handles.back(), nullptr);
            notebook()->AddEditPage(handles.back().get(), wxString::Format("page %zu", i));
            notebook()->SetServerDatabases(lists[i], static_cast<int>(i));
        }
        RunPendingEvents(20);
    }
    void SelectPage(int page)
    {
        notebook()->SetSelection(page);
        RunPendingEvents(10);
    }
    EditNotebook* notebook() { return frame->editNotebook; }
    wxChoice* choice() { return frame->dbChoice; }

    WorkFrame* frame = nullptr;
    // Indexed by the page's position when it was added. Deleting a page does not shrink this
    // vector, so afterwards the entry of a deleted page must not be used.
    std::vector<HandlePtr> handles;
};

TEST_F(EditNotebookTest, FirstPageIsSelectedBeforeItHasDatabases)
{
    ASSERT_NO_FATAL_FAILURE(AddPages({"a\tb"}));
    EXPECT_EQ(notebook()->GetSelection(), 0);
    EXPECT_EQ(notebook()->GetPageDbIndex(), std::vector<int>{-1});
    EXPECT_EQ(choice()->GetCount(), 0u);
    EXPECT_EQ(notebook()->CurrentHandle(), handles[0].get());
    EXPECT_EQ(notebook()->GetServerDatabases(1), "");
    EXPECT_EQ(notebook()->GetServerDatabases(-1), "");
}

TEST_F(EditNotebookTest, EachPageKeepsItsDatabasesAndSelection)
{
    ASSERT_NO_FATAL_FAILURE(AddPages({"alpha\tbeta\tgamma", "x\t\ty"}));
    // Goes from no page (-1) to page 0, which fills the choice with that page's list. Without it
    // there would be nothing to pick from, since adding the first page leaves the choice empty.
    SwitchPageDatabases(-1, 0, notebook(), choice(), frame->statusBar);
    // wxChoice sends no event for SetSelection, so the pick exists only in the control until the
    // next page switch stores it for page 0.
    choice()->SetSelection(1);  // the user picks "beta" on page 0

    SelectPage(1);
    EXPECT_EQ(ChoiceItems(choice()), Split("x\ty"));
    // Nothing was ever picked on page 1, so page 0's "beta" must not show through in the choice or
    // in field 3.
    EXPECT_EQ(choice()->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(frame->statusBar->GetStatusText(3), "");
    EXPECT_EQ(notebook()->CurrentHandle(), handles[1].get());
    choice()->SetSelection(1);  // "y" on page 1

    SelectPage(0);
    EXPECT_EQ(ChoiceItems(choice()), Split("alpha\tbeta\tgamma"));
    EXPECT_EQ(choice()->GetStringSelection(), "beta");
    EXPECT_EQ(frame->statusBar->GetStatusText(3), "beta");
    EXPECT_EQ(notebook()->CurrentHandle(), handles[0].get());

    SelectPage(1);
    EXPECT_EQ(choice()->GetStringSelection(), "y");
    EXPECT_EQ(frame->statusBar->GetStatusText(3), "y");
    // Both pages hold index 1, which is "beta" in the first list and "y" in the second. Each was
    // stored when its page was left.
    EXPECT_EQ(notebook()->GetPageDbIndex(), (std::vector<int>{1, 1}));

    // A server that listed no databases: the choice keeps the previous page's.
    ASSERT_NO_FATAL_FAILURE(AddPages({""}));
    SelectPage(2);
    EXPECT_EQ(ChoiceItems(choice()), Split("x\ty"));
    EXPECT_EQ(frame->statusBar->GetStatusText(3), "y");
}

// Both are page positions before the deletion, with three pages numbered 0 to 2.
struct DeleteCase {
    int selected;
    int deleted;
};

TEST_F(EditNotebookTest, DeletionKeepsPagesAlignedAndOnTheirOwnConnections)
{
    const DeleteCase cases[] = {{0, 0}, {2, 0}, {1, 0}, {0, 2}, {2, 2}, {1, 2}, {1, 1}, {0, 1}};
    const std::vector<wxString> lists = {"a0\tb0\tc0", "a1\tb1\tc1", "a2\tb2\tc2"};
    const int chosen[] = {2, 0, 1};

    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(wxString::Format("selected %d, deleted %d", c.selected, c.deleted).utf8_string());
        TearDown();
        handles.clear();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(AddPages(lists));
        SwitchPageDatabases(-1, 0, notebook(), choice(), frame->statusBar);
        for (int page = 0; page < 3; ++page) {
            SelectPage(page);
            choice()->SetSelection(chosen[page]);
        }
        // Back on the selected page the user picks again: only the choice knows it.
        SelectPage(c.selected);
        int finalChoice[3] = {chosen[0], chosen[1], chosen[2]};
        finalChoice[c.selected] = (chosen[c.selected] + 1) % 3;
        choice()->SetSelection(finalChoice[c.selected]);
        const std::vector<Edit*> editorsBefore = notebook()->GetPageEditors();

        notebook()->DeleteEditPage(c.deleted);
        RunPendingEvents(10);

        std::vector<int> remaining;
        for (int page = 0; page < 3; ++page) {
            if (page != c.deleted)
                remaining.push_back(page);
        }
        ASSERT_EQ(notebook()->GetPageCount(), 2u);
        ASSERT_EQ(notebook()->GetPageEditors().size(), 2u);
        ASSERT_EQ(notebook()->GetPageHandles().size(), 2u);
        ASSERT_EQ(notebook()->ServerCount(), 2);
        ASSERT_EQ(notebook()->GetPageDbIndex().size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const int old = remaining[i];
            EXPECT_EQ(notebook()->GetPage(i), editorsBefore[old]);
            EXPECT_EQ(notebook()->GetPageEditors()[i], editorsBefore[old]);
            EXPECT_EQ(notebook()->GetPageHandles()[i], handles[old].get());
            EXPECT_EQ(notebook()->GetServerDatabases(i), lists[old]);
        }

        // The choice and field 3 belong to the page that is selected now.
        const int selected = notebook()->GetSelection();
        ASSERT_GE(selected, 0);
        if (c.selected != c.deleted) {
            EXPECT_EQ(remaining[selected], c.selected);
        }
        const int shown = remaining[selected];
        EXPECT_EQ(ChoiceItems(choice()), Split(lists[shown]));
        EXPECT_EQ(choice()->GetSelection(), finalChoice[shown]);
        EXPECT_EQ(frame->statusBar->GetStatusText(3), Split(lists[shown])[finalChoice[shown]]);
        EXPECT_EQ(notebook()->CurrentHandle(), handles[shown].get());

        // The remembered selections survive further switching.
        SelectPage(1 - selected);
        EXPECT_EQ(choice()->GetSelection(), finalChoice[remaining[1 - selected]]);
        SelectPage(selected);
        EXPECT_EQ(choice()->GetSelection(), finalChoice[shown]);

        // F5 on each remaining page runs on that page's own connection.
        for (int i = 0; i < 2; ++i) {
            SelectPage(i);
            Edit* editor = notebook()->GetPageEditors()[i];
            editor->SetText(wxString::Format("set @page := 'page %d'", remaining[i]));
            frame->Raise();
            editor->SetFocus();
            EXPECT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == editor; }));
            const wxString logBefore = frame->queryLog->GetText();
            PressKey(WXK_F5, [&] { return frame->queryLog->GetText() != logBefore; });
        }
        // The deleted page's connection went with it.
        for (int page = 0; page < 3; ++page) {
            if (page != c.deleted)
                EXPECT_EQ(QueryValue(handles[page].get(), "select @page"),
                          wxString::Format("page %d", page).utf8_string())
                    << page;
        }
    }
}

TEST_F(EditNotebookTest, DeletingNoPageOrTheLastOneLeft)
{
    ASSERT_NO_FATAL_FAILURE(AddPages({"a\tb"}));
    notebook()->DeleteEditPage(1);
    notebook()->DeleteEditPage(-1);
    EXPECT_EQ(notebook()->GetPageCount(), 1u);
    EXPECT_EQ(notebook()->GetPageHandles().size(), 1u);

    // A connection added just now has no database list yet.
    handles.emplace_back(ConnectTestHandle());
    notebook()->AddEditPage(handles.back().get(), "fresh");
    EXPECT_EQ(notebook()->ServerCount(), 2);
    EXPECT_EQ(notebook()->GetServerDatabases(1), "");
    // Its only tab goes, and the connection with it.
    notebook()->DeleteEditPage(1);
    EXPECT_EQ(notebook()->ServerCount(), 1);
    EXPECT_EQ(notebook()->GetPageEditors().size(), 1u);

    notebook()->DeleteEditPage(0);
    RunPendingEvents(10);
    EXPECT_EQ(notebook()->GetPageCount(), 0u);
    EXPECT_TRUE(notebook()->GetPageEditors().empty());
    EXPECT_TRUE(notebook()->ServerCount() == 0);
    EXPECT_EQ(notebook()->CurrentHandle(), nullptr);
    EXPECT_EQ(notebook()->CurrentEditor(), nullptr);
}

TEST_F(EditNotebookTest, ConnectionStatusShowsHostUserAndDatabase)
{
    MYSQL* handle = ConnectTestHandle(TestServerParams().db);
    ASSERT_NE(handle, nullptr);
    Connection connection(handle);
    ShowConnectionStatus(&connection, frame->statusBar);
    EXPECT_EQ(frame->statusBar->GetStatusText(1), wxString(TestServerParams().host));
    EXPECT_EQ(frame->statusBar->GetStatusText(2), wxString(TestServerParams().user));
    // Field 3 is also where the tests above read the selected page's database.
    EXPECT_EQ(frame->statusBar->GetStatusText(3), wxString(TestServerParams().db));
}

}  // namespace
