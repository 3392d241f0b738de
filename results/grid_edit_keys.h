#pragma once

#include <utility>
#include <vector>

class wxGrid;
class wxKeyEvent;

// What the keys of an editable grid ask for: Ctrl+Z undo, Ctrl+Shift+N NULL,
// Ctrl+Enter apply, Insert a new row, Delete the selected rows.
enum class EditKeyCommand { None, Undo, SetNull, Apply, AddRow, DeleteRows };
EditKeyCommand EditKeyOf(const wxKeyEvent& event);

// The grid rows the selection touches (cells, blocks and whole rows), in
// order; the cursor's row when nothing is selected.
std::vector<int> SelectedGridRows(wxGrid* grid);
// The cells of the selected blocks, (row, column); the cursor's cell when
// nothing is selected.
std::vector<std::pair<int, int>> SelectedGridCells(wxGrid* grid);
// Escape in a cell being edited: the editor goes back to the value it began
// with and closes, so nothing changes. False when no cell is being edited.
bool CancelCellEdit(wxGrid* grid);
