// The "Result" page's stack of grids: its layout, a thousand row sets in one
// run without holding the window, every one of them reachable, and grids made
// again as they were left.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "results/grid_stack.h"
#include "results/result_grid_pane.h"
#include "tests/results/result_windows.h"
#include "tests/support/wx_print.h"

namespace {

TEST(GridSlotHeight, SharesThePageButNeverGoesBelowTheMinimum)
{
    const struct {
        std::size_t count;
        int page, minimum, height;
    } cases[] = {
        {0, 300, 160, 0},     {1, 300, 160, 300},  {2, 400, 160, 200}, {2, 300, 160, 160},
        {3, 300, 160, 160},   {1000, 300, 160, 160}, {1, 0, 160, 160},   {4, -5, 160, 160},
        {3, 1000, 160, 333},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridSlotHeight(c.count, c.page, c.minimum), c.height)
            << c.count << " slots on " << c.page << " px";
}

TEST(SlotsWithin, GivesTheSlotsThatReachIntoTheBand)
{
    const struct {
        int top, bottom, height;
        std::size_t count, first, end;
    } cases[] = {
        {0, 300, 160, 1000, 0, 2},       // the first view
        {-300, 600, 160, 1000, 0, 4},    // a page above the top is nothing
        {160, 320, 160, 1000, 1, 2},     // exactly one slot
        {159, 321, 160, 1000, 0, 3},     // a pixel of each neighbour
        {159840, 160500, 160, 1000, 999, 1000},  // the last slot; nothing past the end
        {200000, 200300, 160, 1000, 1000, 1000},
        {0, 300, 160, 0, 0, 0},          // no slot
        {0, 300, 0, 5, 0, 0},
        {300, 300, 160, 5, 0, 0},        // an empty band
        {-600, -300, 160, 5, 0, 0},
    };
    for (const auto& c : cases) {
        const SlotSpan span = SlotsWithin(c.top, c.bottom, c.height, c.count);
        EXPECT_EQ(span.first, c.first) << c.top << ".." << c.bottom;
        EXPECT_EQ(span.end, c.end) << c.top << ".." << c.bottom;
    }
}

// Records the longest pause between the ticks of a timer on the window's thread.
class GapTimer : public wxTimer {
public:
    void Notify() override
    {
        const long now = watch.Time();
        longest = std::max(longest, now - last);
        last = now;
        ++ticks;
    }
    wxStopWatch watch;
    long last = 0;
    long longest = 0;
    int ticks = 0;
};

std::string RectText(const wxRect& r)
{
    return wxString::Format("(%d, %d) %d x %d", r.x, r.y, r.width, r.height).utf8_string();
}

// Whether the grid lies wholly in the stack's view.
bool InView(GridStack* stack, wxGrid* grid)
{
    const wxRect view(wxPoint(0, 0), stack->GetClientSize());
    return grid && view.Contains(grid->GetParent()->GetRect());
}

TEST(GridStack, AThousandRowSetsLeaveTheWindowWorkingAndAreEachReachable)
{
    constexpr int count = 1000;
    wxString sql;
    for (int i = 0; i < count; ++i)
        sql += wxString::Format("select %d as n%d;\n", i, i);

    ResultWindows w;
    GapTimer timer;
    timer.Start(10);
    const RunOutcome outcome = w.Run(sql);
    timer.Stop();
    // The time since the last tick counts too: a run that held the window to
    // its end would otherwise show only the short gaps before.
    timer.longest = std::max(timer.longest, timer.watch.Time() - timer.last);
    EXPECT_EQ(outcome.results, count);
    std::printf("the window's timer: %d ticks, the longest gap %ld ms\n", timer.ticks, timer.longest);
    // A fast run may take only a few ticks; that the timer ran at all shows
    // the window's events were served meanwhile.
    EXPECT_GT(timer.ticks, 0);
    // Generous for a loaded machine: building every grid in one go held the
    // window for many seconds.
    EXPECT_LT(timer.longest, 1500) << "the window's timer missed " << timer.longest << " ms";
    EXPECT_EQ(w.Messages().Freq('\n'), 2 * count);

    GridStack* stack = w.notebook->GetGridStack();
    ASSERT_EQ(stack->Count(), static_cast<std::size_t>(count));
    EXPECT_EQ(w.notebook->GetSelection(), 0);
    EXPECT_EQ(w.notebook->GetPages().size(), static_cast<std::size_t>(count));
    // Only the grids in and near the view are made, each of a usable height,
    // and the page scrolls through all of them.
    EXPECT_LE(w.notebook->GetGrids().size(), 12u);
    EXPECT_EQ(stack->SlotHeight(), GridStack::minimumHeight);
    EXPECT_GE(stack->GetVirtualSize().y, count * GridStack::minimumHeight);
    ASSERT_NE(stack->GridAt(0), nullptr);
    EXPECT_EQ(stack->GridAt(0)->GetParent()->GetSize().y, GridStack::minimumHeight - GridStack::gap);
    EXPECT_EQ(stack->GridAt(count - 1), nullptr);
    SaveScreenshot("results_thousand_grids_top");

    // The scroll bar's "bottom" brings the last row set into view.
    wxScrollWinEvent bottom(wxEVT_SCROLLWIN_BOTTOM, 0, wxVERTICAL);
    bottom.SetEventObject(stack);
    stack->GetEventHandler()->ProcessEvent(bottom);
    RunPendingEvents(50);
    wxGrid* last = stack->GridAt(count - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(InView(stack, last)) << RectText(last->GetParent()->GetRect()) << " in "
                                         << RectText(wxRect(wxPoint(0, 0), stack->GetClientSize()));
    EXPECT_EQ(last->GetCellValue(0, 0), wxString::Format("%d", count - 1));
    EXPECT_EQ(stack->GridAt(0), nullptr) << "grids far from the view are dropped";
    SaveScreenshot("results_thousand_grids_bottom");

    // Every row set comes into view with its own grid, and the grids made at
    // a time stay few.
    std::size_t mostMade = 0;
    for (int i = 0; i < count; ++i) {
        wxGrid* grid = stack->ShowGrid(static_cast<std::size_t>(i));
        ASSERT_NE(grid, nullptr) << i;
        EXPECT_TRUE(InView(stack, grid)) << i << ": " << RectText(grid->GetParent()->GetRect());
        EXPECT_EQ(grid->GetColLabelValue(0), wxString::Format("n%d", i));
        EXPECT_EQ(grid->GetCellValue(0, 0), wxString::Format("%d", i));
        mostMade = std::max(mostMade, stack->Grids().size());
    }
    EXPECT_LE(mostMade, 40u);

    // The next run starts from the top with its own grids only.
    w.Run("select 'again' as a; select 'and again' as b");
    EXPECT_EQ(stack->Count(), 2u);
    ASSERT_EQ(w.notebook->GetGrids().size(), 2u);
    EXPECT_EQ(w.notebook->GetGrids()[1]->GetCellValue(0, 0), "and again");
}

TEST(GridStack, FewRowSetsShareThePageAndMoreScroll)
{
    ResultWindows w;
    GridStack* stack = w.notebook->GetGridStack();
    const int page = stack->GetClientSize().y;
    ASSERT_GE(page, GridStack::minimumHeight) << "the test window is too small";
    for (int count : {1, 2, 3}) {
        SCOPED_TRACE(count);
        wxString sql;
        for (int i = 0; i < count; ++i)
            sql += wxString::Format("select %d;", i);
        w.Run(sql);
        // The share of the page, but no less than the minimum.
        const int slot = std::max(page / count, static_cast<int>(GridStack::minimumHeight));
        const auto grids = w.notebook->GetGrids();
        ASSERT_EQ(grids.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(grids[i]->GetParent()->GetPosition().y, i * slot);  // the grid's pane holds the slot
            EXPECT_EQ(grids[i]->GetParent()->GetSize().y, slot - GridStack::gap);
            // The width of the page, less the scroll bar's room while it shows.
            EXPECT_NEAR(grids[i]->GetParent()->GetSize().x, stack->GetClientSize().x, 20);
        }
        // The page scrolls exactly when the grids do not fit.
        const bool scrolls = count * GridStack::minimumHeight > page;
        EXPECT_EQ(stack->GetVirtualSize().y > stack->GetClientSize().y, scrolls);
        EXPECT_EQ(stack->GetScrollRange(wxVERTICAL) > stack->GetScrollThumb(wxVERTICAL), scrolls);
    }
    SaveScreenshot("results_three_grids_scrolling");

    // The wheel over a grid that shows all its rows scrolls the page.
    ASSERT_GT(3 * GridStack::minimumHeight, page);
    auto wheel = [&](int rotation) {
        wxWindow* rows = w.notebook->GetGrids().front()->GetGridWindow();
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetEventObject(rows);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_linesPerAction = 3;
        event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        rows->GetEventHandler()->ProcessEvent(event);
        RunPendingEvents(20);
        return stack->GetViewStart().y;
    };
    EXPECT_EQ(stack->GetViewStart().y, 0);
    EXPECT_GT(wheel(-120), 0);
    EXPECT_EQ(wheel(120), 0);
}

ResultGridPane* PaneOf(wxGrid* grid)
{
    return grid ? dynamic_cast<ResultGridPane*>(grid->GetParent()) : nullptr;
}

std::vector<wxString> Column(wxGrid* grid, int col)
{
    std::vector<wxString> values;
    for (int r = 0; r < grid->GetNumberRows(); ++r)
        values.push_back(grid->GetCellValue(r, col));
    return values;
}

TEST(GridStack, AGridMadeAgainShowsItsRowsSortedAndFilteredAsLeft)
{
    const wxString fruit = "select * from (select 3 as n, 'Pear' as fruit union all select 20, 'apple' union all "
                           "select null, 'Fig' union all select 100, 'banana') t;\n";
    constexpr std::size_t others = 60;
    wxString sql = fruit + fruit + fruit;
    for (std::size_t i = 0; i < others; ++i)
        sql += wxString::Format("select %zu;\n", i);
    ResultWindows w;
    w.Run(sql);
    GridStack* stack = w.notebook->GetGridStack();
    ASSERT_EQ(stack->Count(), 3 + others);

    auto click = [](wxGrid* grid, int col) {
        wxGridEvent event(grid->GetId(), wxEVT_GRID_LABEL_LEFT_CLICK, grid, -1, col);
        grid->GetEventHandler()->ProcessEvent(event);
    };
    auto settle = [](ResultGridPane* pane) {
        EXPECT_TRUE(WaitUntil([pane] { return !pane->Working(); }, 30000));
        RunPendingEvents(20);
    };
    // Row set 0: sorted down by fruit and filtered on "a" in that column.
    ResultGridPane* pane = PaneOf(stack->ShowGrid(0));
    ASSERT_NE(pane, nullptr);
    click(pane->Grid(), 1);
    settle(pane);
    click(pane->Grid(), 1);
    settle(pane);
    pane->FilterColumn()->SetSelection(2);
    pane->FilterBox()->ChangeValue("a");
    pane->ApplyFilter();
    settle(pane);
    ASSERT_EQ(Column(pane->Grid(), 1), (std::vector<wxString>{"Pear", "banana", "apple"}));
    // Row set 1: filtered on "0" in any column, then a sort by n, down,
    // asked for and left before its answer came.
    pane = PaneOf(stack->ShowGrid(1));
    ASSERT_NE(pane, nullptr);
    pane->FilterBox()->ChangeValue("0");
    pane->ApplyFilter();
    settle(pane);
    click(pane->Grid(), 0);
    click(pane->Grid(), 0);
    ASSERT_TRUE(pane->Working());
    // Row set 2 is left as it came.

    // Far down the page the three grids are dropped; back up they are made again.
    stack->ShowGrid(stack->Count() - 1);
    RunPendingEvents(20);
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_EQ(stack->GridAt(i), nullptr) << i << " was not dropped";

    const struct {
        std::size_t index;
        std::vector<wxString> n, fruit;
        int sortColumn;
        bool ascending;
        wxString filter;
        int filterChoice;
        wxString state;
    } cases[] = {
        {0, {"3", "100", "20"}, {"Pear", "banana", "apple"}, 1, false, "a", 2, "3 of 4 rows"},
        {1, {"100", "20"}, {"banana", "apple"}, 0, false, "0", 0, "2 of 4 rows"},
        {2, {"3", "20", "NULL", "100"}, {"Pear", "apple", "Fig", "banana"}, wxNOT_FOUND, true, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        pane = PaneOf(stack->ShowGrid(c.index));
        ASSERT_NE(pane, nullptr);
        settle(pane);
        wxGrid* grid = pane->Grid();
        EXPECT_EQ(Column(grid, 0), c.n);
        EXPECT_EQ(Column(grid, 1), c.fruit);
        EXPECT_EQ(grid->GetSortingColumn(), c.sortColumn);
        if (c.sortColumn != wxNOT_FOUND) {
            EXPECT_EQ(grid->IsSortOrderAscending(), c.ascending);
        }
        EXPECT_EQ(pane->FilterBox()->GetValue(), c.filter);
        EXPECT_EQ(pane->FilterColumn()->GetSelection(), c.filterChoice);
        EXPECT_EQ(pane->StateText()->GetLabel(), c.state);
        EXPECT_FALSE(pane->StopButton()->IsShown());
        if (c.index == 0)
            SaveScreenshot("results_grid_made_again_sorted");
    }

    // What is shown can still be changed: the third click goes back to the
    // server's order, the filter stays.
    pane = PaneOf(stack->ShowGrid(0));
    click(pane->Grid(), 1);
    settle(pane);
    EXPECT_EQ(Column(pane->Grid(), 1), (std::vector<wxString>{"Pear", "apple", "banana"}));
}

}  // namespace
