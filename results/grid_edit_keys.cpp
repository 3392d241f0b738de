#include "results/grid_edit_keys.h"

#include <set>

#include <wx/grid.h>

EditKeyCommand EditKeyOf(const wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if (modifiers == wxMOD_CONTROL && key == 'Z')
        return EditKeyCommand::Undo;
    if (modifiers == (wxMOD_CONTROL | wxMOD_SHIFT) && key == 'N')
        return EditKeyCommand::SetNull;
    if (modifiers == wxMOD_CONTROL && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER))
        return EditKeyCommand::Apply;
    if (modifiers == wxMOD_NONE && (key == WXK_INSERT || key == WXK_NUMPAD_INSERT))
        return EditKeyCommand::AddRow;
    if (modifiers == wxMOD_NONE && (key == WXK_DELETE || key == WXK_NUMPAD_DELETE))
        return EditKeyCommand::DeleteRows;
    return EditKeyCommand::None;
}

std::vector<int> SelectedGridRows(wxGrid* grid)
{
    std::set<int> rows;
    for (int row : grid->GetSelectedRows())
        rows.insert(row);
    const wxGridCellCoordsArray cells = grid->GetSelectedCells();
    for (size_t i = 0; i < cells.size(); ++i)
        rows.insert(cells[i].GetRow());
    const wxGridCellCoordsArray topLeft = grid->GetSelectionBlockTopLeft();
    const wxGridCellCoordsArray bottomRight = grid->GetSelectionBlockBottomRight();
    for (size_t i = 0; i < topLeft.size() && i < bottomRight.size(); ++i)
        for (int row = topLeft[i].GetRow(); row <= bottomRight[i].GetRow(); ++row)
            rows.insert(row);
    if (rows.empty() && grid->GetGridCursorRow() >= 0)
        rows.insert(grid->GetGridCursorRow());
    return std::vector<int>(rows.begin(), rows.end());
}

std::vector<std::pair<int, int>> SelectedGridCells(wxGrid* grid)
{
    std::vector<std::pair<int, int>> cells;
    const wxGridCellCoordsArray topLeft = grid->GetSelectionBlockTopLeft();
    const wxGridCellCoordsArray bottomRight = grid->GetSelectionBlockBottomRight();
    for (size_t i = 0; i < topLeft.size() && i < bottomRight.size(); ++i)
        for (int row = topLeft[i].GetRow(); row <= bottomRight[i].GetRow(); ++row)
            for (int col = topLeft[i].GetCol(); col <= bottomRight[i].GetCol(); ++col)
                cells.emplace_back(row, col);
    if (cells.empty() && grid->GetGridCursorRow() >= 0)
        cells.emplace_back(grid->GetGridCursorRow(), grid->GetGridCursorCol());
    return cells;
}

bool CancelCellEdit(wxGrid* grid)
{
    if (!grid->IsCellEditControlShown())
        return false;
    // As the grid's own editor handler cancels: back to the value it
    // started with, so closing it changes nothing.
    wxGridCellEditor* editor = grid->GetCellEditor(grid->GetGridCursorRow(), grid->GetGridCursorCol());
    editor->Reset();
    editor->DecRef();
    grid->DisableCellEditControl();
    return true;
}
