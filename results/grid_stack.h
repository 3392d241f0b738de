#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <wx/scrolwin.h>

#include "results/result_grid_pane.h"
#include "results/result_page.h"

class ResultGridPane;
class wxGrid;

// Where the grids of a run lie on the "Result" page, one slot per row set,
// one below the other: every slot has the same height, an equal share of the
// page but never less than `minimum`, so a stack taller than the page scrolls.
int GridSlotHeight(std::size_t count, int pageHeight, int minimum);

// The slots [first, end) that reach into the pixel rows [top, bottom) of a
// stack of `count` slots of `slotHeight`.
struct SlotSpan {
    std::size_t first = 0;
    std::size_t end = 0;
};
SlotSpan SlotsWithin(int top, int bottom, int slotHeight, std::size_t count);

// The "Result" page: a scrolled column of grids, one per row set. A grid is
// made only while its slot is in or near the view and is dropped again when
// the view is far away, so a run of a thousand row sets costs the window a
// handful of grids, and every row set is there to scroll to. A grid made again
// shows its rows sorted and filtered as they were when it was dropped.
class GridStack : public wxScrolled<wxWindow> {
public:
    explicit GridStack(wxWindow* parent);

    // Drops every row set and its grid.
    void Clear();
    // A row set at the end of the stack; its rows may still be arriving.
    void Add(std::shared_ptr<const ResultPage> page);
    // The page gained rows / has all its rows.
    void RowsArrived(const ResultPage* page);
    void Ended(const ResultPage* page);

    std::size_t Count() const { return slots.size(); }
    // The grid of the index'th row set, or null while none is made.
    wxGrid* GridAt(std::size_t index) const;
    // The grids made now, in the order of their row sets.
    std::vector<wxGrid*> Grids() const;
    // Scrolls the index'th row set into view; its grid, or null when there is
    // no such row set.
    wxGrid* ShowGrid(std::size_t index);
    int SlotHeight() const { return slotHeight; }
    // Called with each pane as it is made, and the index of its row set.
    void OnPaneMade(std::function<void(ResultGridPane*, std::size_t)> handler) { paneMade = std::move(handler); }

    // Column labels, about five rows and a horizontal scroll bar.
    static constexpr int minimumHeight = 160;
    // Space between two grids.
    static constexpr int gap = 4;
    // Row sets above this many rows keep the default cell sizes.
    static constexpr int autoSizeRowLimit = 3000;

    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

private:
    struct Slot {
        std::shared_ptr<const ResultPage> page;
        wxGrid* grid = nullptr;
        bool ended = false;
        // The sort and filter of a grid dropped, for the grid made next.
        std::optional<ResultGridPane::View> view;
    };

    void OnSize(wxSizeEvent& event);
    void OnGridWheel(wxMouseEvent& event);
    // Sizes the stack, makes the grids near the view, drops those far from
    // it and puts each made grid in its slot.
    void Arrange();
    void MakeGrid(Slot& slot);
    void DropGrid(Slot& slot);
    Slot* SlotOf(const ResultPage* page);

    std::vector<Slot> slots;
    std::function<void(ResultGridPane*, std::size_t)> paneMade;
    int slotHeight = 0;
    bool arranging = false;
    bool arrangeAsked = false;
};
