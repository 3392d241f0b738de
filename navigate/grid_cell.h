#pragma once

#include <memory>
#include <string>

#include <wx/string.h>

#include "db/column_facts.h"
#include "db/row_edit_statements.h"

class wxGrid;
class wxMBConv;

// One cell of a grid of the result notebook (a data page's or a Result row
// set's), as the grid shows it now: the value with any pending change, what
// the column is, and whether it can be written. Read on the window's thread
// from what the grid already holds; nothing is sent.
struct GridCellValue {
    int row = -1;  // the grid's row and column
    int col = -1;
    CellValue value;
    bool binary = false;
    wxString columnName;
    ColumnFacts column;  // empty facts when the grid's rows carry none
    std::shared_ptr<const wxMBConv> conv;  // the rows' character set (null: the active one)
    bool writable = false;  // the cell takes a new value now
};

// The cell of grid at (row, col), false when grid is no grid of a data page
// or a Result row set, or the cell is outside it.
bool ReadGridCell(wxGrid* grid, int row, int col, GridCellValue* cell);

// Writes text into the cell's pending changes, as typing it into the cell
// would (a binary column's as 0x and hexadecimal digits); false with why
// when the cell takes no value now or the text cannot be written.
bool WriteGridCellText(wxGrid* grid, int row, int col, const wxString& text, wxString* why);
