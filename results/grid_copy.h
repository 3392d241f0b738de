#pragma once

#include <string>

#include <wx/string.h>

#include "results/export_format.h"

class ResultGridTable;
class wxGrid;

// A block of grid cells, bounds included.
struct CellBlock {
    int top = 0;
    int left = 0;
    int bottom = -1;
    int right = -1;
    bool Empty() const { return bottom < top || right < left; }
};

// The smallest block that holds every selected cell of the grid (whole rows
// and columns included), or the cursor's cell when nothing is selected.
CellBlock SelectedBlock(wxGrid* grid);

// The cells of the block, in the rows the grid shows (its sort and filter),
// written in a format: tab-separated without a header, the others as
// their format writes them with the block's column names; SQL INSERT as
// UTF-8 text (as Export writes it, but in UTF-8 with "SET NAMES utf8mb4").
std::string BlockBytes(const ResultGridTable& table, const CellBlock& block, RowFormat format);
// The same as text for the clipboard.
wxString BlockText(const ResultGridTable& table, const CellBlock& block, RowFormat format);

// The table an INSERT of these columns goes to: their one source table, else "query_result".
std::string InsertTableOf(const ColumnFactsList& columns);

// Puts text on the clipboard; false when the clipboard cannot be opened.
bool CopyToClipboard(const wxString& text);
