#include "results/grid_selection.h"

#include <algorithm>
#include <tuple>

#include <wx/grid.h>

void BindSelectionKeys(wxGrid* grid)
{
    grid->Bind(wxEVT_KEY_DOWN, [grid](wxKeyEvent& event) {
        if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'A' && !grid->IsCellEditControlShown()) {
            grid->SelectAll();
            return;
        }
        event.Skip();
    });
    grid->Bind(wxEVT_GRID_LABEL_LEFT_CLICK, [grid](wxGridEvent& event) {
        // A row label, or the corner (a column label sorts).
        if (event.GetCol() < 0)
            grid->SetFocus();
        event.Skip();
    });
}

HeldSelection HeldSelection::Take(wxGrid* grid, const std::function<int(int gridRow)>& rowOf, bool everyRowShown)
{
    HeldSelection held;
    const int rows = grid->GetNumberRows();
    for (const wxGridBlockCoords& block : grid->GetSelectedBlocks()) {
        const int top = std::max(block.GetTopRow(), 0);
        const int bottom = std::min(block.GetBottomRow(), rows - 1);
        if (everyRowShown && top == 0 && bottom == rows - 1 && rows > 0) {
            held.everyRow.emplace_back(block.GetLeftCol(), block.GetRightCol());
            continue;
        }
        for (int row = top; row <= bottom; ++row) {
            const int number = rowOf(row);
            if (number < 0)
                continue;
            held.spans.push_back({number, block.GetLeftCol(), block.GetRightCol()});
            held.maxRow = std::max(held.maxRow, number);
        }
    }
    const int cursor = grid->GetGridCursorRow();
    if (cursor >= 0 && cursor < rows) {
        held.cursorRow = rowOf(cursor);
        held.cursorCol = std::max(grid->GetGridCursorCol(), 0);
        held.maxRow = std::max(held.maxRow, held.cursorRow);
    }
    return held;
}

bool HeldSelection::PutBack(wxGrid* grid, const std::function<int(int gridRow)>& rowOf) const
{
    grid->ClearSelection();
    const int rows = grid->GetNumberRows();
    const int cols = grid->GetNumberCols();
    if (rows <= 0 || cols <= 0)
        return true;
    // Where each held row is now.
    std::vector<int> placeOf(static_cast<std::size_t>(maxRow + 1), -1);
    if (maxRow >= 0)
        for (int row = 0; row < rows; ++row)
            if (const int number = rowOf(row); number >= 0 && number <= maxRow)
                placeOf[static_cast<std::size_t>(number)] = row;

    if (cursorRow >= 0) {
        const int place = placeOf[static_cast<std::size_t>(cursorRow)];
        grid->SetGridCursor(place >= 0 ? place : 0, std::min(cursorCol, cols - 1));
    }

    // Rows next to each other with the same columns make one block.
    std::vector<std::tuple<int, int, int>> placed;  // left, right, row
    placed.reserve(spans.size());
    for (const Span& span : spans)
        if (const int place = placeOf[static_cast<std::size_t>(span.row)]; place >= 0)
            placed.emplace_back(span.left, span.right, place);
    std::sort(placed.begin(), placed.end());
    placed.erase(std::unique(placed.begin(), placed.end()), placed.end());
    struct Block {
        int top, left, bottom, right;
    };
    std::vector<Block> blocks;
    for (const auto& [left, right, row] : placed) {
        if (!blocks.empty() && blocks.back().left == left && blocks.back().right == right &&
            blocks.back().bottom + 1 == row)
            blocks.back().bottom = row;
        else
            blocks.push_back({row, left, row, right});
    }
    if (blocks.size() + everyRow.size() > blockLimit)
        return false;
    for (const auto& [left, right] : everyRow)
        grid->SelectBlock(0, std::min(left, cols - 1), rows - 1, std::min(right, cols - 1), true);
    for (const Block& block : blocks)
        grid->SelectBlock(block.top, std::min(block.left, cols - 1), block.bottom, std::min(block.right, cols - 1),
                          true);
    return true;
}

std::string KeyedSelection::KeyOf(int gridRow, const KeyValue& valueOf) const
{
    std::string key;
    for (int col : columns) {
        const std::string value = valueOf(gridRow, col);
        // Each value with its length, so that no two keys run together.
        key += std::to_string(value.size());
        key += ':';
        key += value;
    }
    return key;
}

void KeyedSelection::Hold(wxGrid* grid, const std::vector<int>& keyColumns, const KeyValue& valueOf)
{
    Drop();
    if (keyColumns.empty())
        return;
    columns = keyColumns;
    // The next read may hold rows this one did not: each row is held by its key.
    held = HeldSelection::Take(
        grid,
        [&](int gridRow) {
            const auto inserted = numbers.emplace(KeyOf(gridRow, valueOf), static_cast<int>(numbers.size()));
            return inserted.first->second;
        },
        false);
    holding = !held.Empty();
}

void KeyedSelection::PutBack(wxGrid* grid, const std::vector<int>& keyColumns, const KeyValue& valueOf)
{
    if (holding && keyColumns == columns)
        held.PutBack(grid, [&](int gridRow) {
            const auto found = numbers.find(KeyOf(gridRow, valueOf));
            return found == numbers.end() ? -1 : found->second;
        });
    Drop();
}

void KeyedSelection::Drop()
{
    holding = false;
    columns.clear();
    numbers.clear();
    held = HeldSelection();
}
