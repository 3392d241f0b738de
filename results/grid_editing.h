#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "db/edit_apply.h"
#include "db/column_facts.h"
#include "db/row_reread.h"

class Edit;
class PendingEdits;
class wxGrid;
class wxKeyEvent;
class wxMBConv;
class wxWindow;

// Pieces shared by the grids whose rows are edited and applied: the data
// page and the Result page.

// What the keys of an editable grid ask for: Ctrl+Z undo, Ctrl+Shift+N NULL,
// Ctrl+Enter apply, Insert a new row, Delete the selected rows, F4 a value
// from the rows a foreign key refers to.
enum class EditKeyCommand { None, Undo, SetNull, Apply, AddRow, DeleteRows, PickValue };
EditKeyCommand EditKeyOf(const wxKeyEvent& event);
// Asks the frame for the value picker of the grid's cursor cell (F4): the
// command goes up from the window as a menu command.
void AskForValuePicker(wxWindow* window);

// The grid rows the selection touches (cells, blocks and whole rows), in
// order; the cursor's row when nothing is selected.
std::vector<int> SelectedGridRows(wxGrid* grid);
// The cells of the selected blocks, (row, column); the cursor's cell when
// nothing is selected.
std::vector<std::pair<int, int>> SelectedGridCells(wxGrid* grid);
// Escape in a cell being edited: the editor goes back to the value it began
// with and closes, so nothing changes. False when no cell is being edited.
bool CancelCellEdit(wxGrid* grid);

// What an editable grid says of an Apply that failed: the row (from 1) or
// "the new row", and the reason.
wxString ApplyFailureText(const ApplyOutcome& outcome, const std::vector<EditStatement>& statements,
                          const wxMBConv& conv);

// Writes a note above or below an editable grid in the Message page's red
// for an error, made to read on the background it sits on, or else in the
// theme's own text colour. Called again when the appearance changes.
void ColourNote(wxWindow* note, bool error);

// What an Apply of statements (made from edits) reads again: each row it
// changed or added, by the key the row holds after it; an added row's key
// column left to AUTO_INCREMENT by the INSERT's id. readValue gives a cell
// of an edits' row as read.
RereadPlan PlanRowReread(const EditTarget& target, const std::vector<EditStatement>& statements,
                         const PendingEdits& edits, const ColumnFactsList& fields,
                         const std::function<CellValue(int row, int col)>& readValue);

// The statements sent, one a line, at the end of the Query Log.
void LogStatements(Edit* queryLog, const std::vector<std::string>& statements);
