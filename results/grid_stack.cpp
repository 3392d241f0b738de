#include "results/grid_stack.h"

#include <algorithm>

#include <wx/grid.h>

#include "results/result_grid_pane.h"
#include "results/result_grid_table.h"
#include "results/result_notebook.h"

namespace {

// The page scrolls by this many pixels a line (a wheel notch is three).
constexpr int scrollUnit = 20;

}  // namespace

int GridSlotHeight(std::size_t count, int pageHeight, int minimum)
{
    if (count == 0)
        return 0;
    const long long share = std::max(pageHeight, 0) / static_cast<long long>(count);
    return static_cast<int>(std::max<long long>(share, minimum));
}

SlotSpan SlotsWithin(int top, int bottom, int slotHeight, std::size_t count)
{
    SlotSpan span;
    if (slotHeight <= 0 || count == 0 || bottom <= top || bottom <= 0)
        return span;
    const std::size_t first = static_cast<std::size_t>(std::max(top, 0) / slotHeight);
    const std::size_t end = static_cast<std::size_t>((bottom + slotHeight - 1) / slotHeight);
    span.end = std::min(end, count);
    span.first = std::min(first, span.end);
    return span;
}

GridStack::GridStack(wxWindow* parent)
    : wxScrolled<wxWindow>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL, "panel")
{
    SetScrollRate(0, scrollUnit);
    Bind(wxEVT_SIZE, &GridStack::OnSize, this);
}

void GridStack::Clear()
{
    for (Slot& slot : slots)
        DropGrid(slot);
    slots.clear();
    slotHeight = 0;
    Scroll(0, 0);
    SetVirtualSize(0, 0);
}

void GridStack::Add(std::shared_ptr<const ResultPage> page)
{
    Slot slot;
    slot.page = std::move(page);
    slots.push_back(std::move(slot));
    // A row set that lands in or near the view gets its grid at once; past
    // that, only the stack's height changes, once for all the row sets that
    // arrive together.
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    const int below = GetViewStart().y * unitY + 2 * std::max(GetClientSize().y, 1);
    const int height = GridSlotHeight(slots.size(), GetClientSize().y, minimumHeight);
    if (height != slotHeight || static_cast<long long>(slots.size() - 1) * height < below) {
        Arrange();
    } else if (!arrangeAsked) {
        arrangeAsked = true;
        CallAfter([this] {
            arrangeAsked = false;
            Arrange();
        });
    }
}

GridStack::Slot* GridStack::SlotOf(const ResultPage* page)
{
    // Rows arrive for the row set added last.
    for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot)
        if (slot->page.get() == page)
            return &*slot;
    return nullptr;
}

void GridStack::RowsArrived(const ResultPage* page)
{
    Slot* slot = SlotOf(page);
    if (!slot || !slot->grid)
        return;
    if (auto* table = dynamic_cast<ResultGridTable*>(slot->grid->GetTable()))
        table->SyncRows();
}

void GridStack::Ended(const ResultPage* page)
{
    Slot* slot = SlotOf(page);
    if (!slot)
        return;
    slot->ended = true;
    if (!slot->grid)
        return;
    if (auto* table = dynamic_cast<ResultGridTable*>(slot->grid->GetTable()))
        table->SyncRows();
    // Auto-sizing measures every cell (about 160 microseconds a row of ten
    // columns), so big results keep the default sizes. It also fits the
    // grid's own size to its cells: the slot's size is given back below.
    if (page->rows <= autoSizeRowLimit)
        slot->grid->AutoSize();
    Arrange();
}

wxGrid* GridStack::GridAt(std::size_t index) const
{
    return index < slots.size() ? slots[index].grid : nullptr;
}

std::vector<wxGrid*> GridStack::Grids() const
{
    std::vector<wxGrid*> grids;
    for (const Slot& slot : slots)
        if (slot.grid)
            grids.push_back(slot.grid);
    return grids;
}

wxGrid* GridStack::ShowGrid(std::size_t index)
{
    if (index >= slots.size())
        return nullptr;
    // Scrolling arranges the grids (ScrollWindow); a view already there does not scroll.
    Scroll(0, static_cast<int>(index) * slotHeight / scrollUnit);
    Arrange();
    return slots[index].grid;
}

void GridStack::ScrollWindow(int dx, int dy, const wxRect* rect)
{
    wxScrolled<wxWindow>::ScrollWindow(dx, dy, rect);
    Arrange();
}

void GridStack::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // Showing or hiding the scroll bar while arranging changes the width
    // under the grids just placed: they are placed again afterwards.
    if (arranging)
        CallAfter([this] { Arrange(); });
    else
        Arrange();
}

void GridStack::MakeGrid(Slot& slot)
{
    // The grid sits under its filter bar, in a pane that takes the slot.
    auto* pane = new ResultGridPane(this, slot.page);
    wxGrid* grid = pane->Grid();
    ColourResultGrid(grid);
    // Sized by all its rows, as when they arrived, before a filter hides some.
    if (slot.ended && slot.page->rows <= autoSizeRowLimit)
        grid->AutoSize();
    if (slot.view) {
        pane->RestoreView(*slot.view);
        slot.view.reset();
    }
    grid->GetGridWindow()->Bind(wxEVT_MOUSEWHEEL, &GridStack::OnGridWheel, this);
    slot.grid = grid;
    if (paneMade)
        paneMade(pane, static_cast<std::size_t>(&slot - slots.data()));
}

void GridStack::OnGridWheel(wxMouseEvent& event)
{
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    auto* grid = window ? dynamic_cast<wxGrid*>(window->GetParent()) : nullptr;
    if (!grid || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() == 0) {
        event.Skip();
        return;
    }
    // The grid scrolls its rows while it can; at its top or bottom (or with
    // all its rows shown) the wheel scrolls the page of grids instead.
    const bool up = event.GetWheelRotation() > 0;
    const int position = grid->GetScrollPos(wxVERTICAL);
    const bool gridCanScroll =
        up ? position > 0 : position + grid->GetScrollThumb(wxVERTICAL) < grid->GetScrollRange(wxVERTICAL);
    if (gridCanScroll) {
        event.Skip();
        return;
    }
    const int lines = event.GetWheelRotation() * event.GetLinesPerAction() / event.GetWheelDelta();
    Scroll(-1, std::max(GetViewStart().y - lines, 0));
}

void GridStack::DropGrid(Slot& slot)
{
    if (slot.grid) {
        if (auto* pane = dynamic_cast<ResultGridPane*>(slot.grid->GetParent())) {
            slot.view = pane->SaveView();
            pane->Destroy();
        }
    }
    slot.grid = nullptr;
}

void GridStack::Arrange()
{
    // Sizing the stack can show its scroll bar, which resizes it.
    if (arranging)
        return;
    arranging = true;
    slotHeight = GridSlotHeight(slots.size(), GetClientSize().y, minimumHeight);
    const int total = static_cast<int>(slots.size()) * slotHeight;
    if (GetVirtualSize().y != total || GetClientSize().y > total)
        SetVirtualSize(GetClientSize().x, total);

    const wxSize client = GetClientSize();
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    const int top = GetViewStart().y * unitY;
    const int page = std::max(client.y, 1);
    // Grids are made for the view and a page either side, and dropped once
    // the view is three pages away; a grid holding the focus stays.
    const SlotSpan wanted = SlotsWithin(top - page, top + 2 * page, slotHeight, slots.size());
    const SlotSpan kept = SlotsWithin(top - 3 * page, top + 4 * page, slotHeight, slots.size());
    wxWindow* focus = FindFocus();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        const bool near = i >= wanted.first && i < wanted.end;
        const bool keep = i >= kept.first && i < kept.end;
        if (!slot.grid && near)
            MakeGrid(slot);
        else if (slot.grid && !keep && !(focus && slot.grid->GetParent()->IsDescendant(focus)))
            DropGrid(slot);
        if (!slot.grid)
            continue;
        const wxPoint at = CalcScrolledPosition(wxPoint(0, static_cast<int>(i) * slotHeight));
        const wxRect place(at.x, at.y, client.x, slotHeight - gap);
        wxWindow* pane = slot.grid->GetParent();
        if (pane->GetRect() != place)
            pane->SetSize(place);
    }
    arranging = false;
}
