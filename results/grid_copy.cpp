#include "results/grid_copy.h"

#include <algorithm>
#include <climits>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/grid.h>

#include "results/result_grid_table.h"

CellBlock SelectedBlock(wxGrid* grid)
{
    // Starts inside out, so the first selected block sets all four bounds and the block stays
    // empty when there is none. Selections at rows 2-4, column 1 and at row 6, column 3 give rows
    // 2-6, columns 1-3, with the unselected cells between them.
    CellBlock block{INT_MAX, INT_MAX, -1, -1};
    const int rows = grid->GetNumberRows();
    const int cols = grid->GetNumberCols();
    for (const wxGridBlockCoords& selected : grid->GetSelectedBlocks()) {
        block.top = std::min(block.top, selected.GetTopRow());
        block.left = std::min(block.left, selected.GetLeftCol());
        block.bottom = std::max(block.bottom, selected.GetBottomRow());
        block.right = std::max(block.right, selected.GetRightCol());
    }
    if (block.Empty()) {
        const int row = grid->GetGridCursorRow();
        const int col = grid->GetGridCursorCol();
        if (row < 0 || col < 0 || row >= rows || col >= cols)
            return CellBlock{};
        return CellBlock{row, col, row, col};
    }
    // In a grid without rows or columns the bound becomes -1, which leaves the block empty.
    block.bottom = std::min(block.bottom, rows - 1);
    block.right = std::min(block.right, cols - 1);
    return block;
}

std::string InsertTableOf(const ColumnFactsList& columns)
{
    std::string table;
    for (const ColumnFacts& column : columns) {
        if (column.orgTable.empty() || (!table.empty() && column.orgTable != table))
            return "query_result";
        table = column.orgTable;
    }
    return table.empty() ? "query_result" : table;
}

std::string BlockBytes(const ResultGridTable& table, const CellBlock& block, RowFormat format)
{
    const ResultPage* page = table.Page();
    std::string out;
    if (!page || !page->cells || block.Empty())
        return out;
    ExportColumns columns;
    columns.conv = page->conv;
    for (int c = block.left; c <= block.right; ++c) {
        const CellBytes name = page->cells->Bytes(static_cast<std::size_t>(c));
        columns.names.emplace_back(name.data ? name.data : "", name.size);
        if (static_cast<std::size_t>(c) < page->columns.size())
            columns.facts.push_back(page->columns[static_cast<std::size_t>(c)]);
    }
    if (columns.facts.size() != columns.names.size())
        columns.facts.clear();
    columns.table = InsertTableOf(columns.facts);
    // The clipboard holds text: SQL goes as UTF-8 with "SET NAMES utf8mb4",
    // whatever set the session had, so a client of another default set
    // reads every character the grid shows.
    columns.session = page->session;
    columns.sqlAsText = true;
    RowWriter writer(format, std::move(columns));
    writer.Begin(out);
    std::vector<CellBytes> cells(static_cast<std::size_t>(block.right - block.left + 1));
    for (int row = block.top; row <= block.bottom; ++row) {
        const int pageRow = table.PageRow(row);
        if (pageRow < 0)
            continue;
        const std::size_t first = static_cast<std::size_t>(pageRow + 1) * page->cols;
        for (int c = block.left; c <= block.right; ++c)
            cells[static_cast<std::size_t>(c - block.left)] = page->cells->Bytes(first + c);
        writer.Row(cells.data(), out);
    }
    writer.End(out);
    return out;
}

wxString BlockText(const ResultGridTable& table, const CellBlock& block, RowFormat format)
{
    const std::string bytes = BlockBytes(table, block, format);
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty())
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    // A single tab-separated cell goes without its line end.
    if (format == RowFormat::TabSeparated && block.top == block.bottom && block.left == block.right &&
        text.EndsWith("\n"))
        text.RemoveLast();
    return text;
}

bool CopyToClipboard(const wxString& text)
{
    wxClipboardLocker locker;
    if (!locker)
        return false;
    // The clipboard takes ownership of the data object, so it is not deleted here; the locker
    // closes the clipboard on return.
    return wxTheClipboard->SetData(new wxTextDataObject(text));
}
