#include "navigate/grid_cell.h"

#include <wx/grid.h>

#include "results/data_grid_table.h"
#include "results/result_grid_table.h"

namespace {

void DescribeColumn(const ResultPage& page, int col, GridCellValue* cell)
{
    cell->binary = page.KindOf(col) == ValueKind::Binary;
    cell->columnName = page.Cell(static_cast<std::size_t>(col));
    if (static_cast<std::size_t>(col) < page.columns.size())
        cell->column = page.columns[static_cast<std::size_t>(col)];
    cell->conv = page.conv;
}

}  // namespace

bool ReadGridCell(wxGrid* grid, int row, int col, GridCellValue* cell)
{
    if (!grid || row < 0 || col < 0 || row >= grid->GetNumberRows() || col >= grid->GetNumberCols())
        return false;
    *cell = GridCellValue();
    cell->row = row;
    cell->col = col;
    // A data page's grid, or a Result row set being edited, shows its rows
    // through the edits' table; a Result row set otherwise through its own.
    if (auto* edits = dynamic_cast<DataGridTable*>(grid->GetTable())) {
        const ResultPage* page = edits->Page();
        const int editRow = edits->EditRow(row);
        if (!page || editRow < 0)
            return false;
        DescribeColumn(*page, col, cell);
        cell->value = edits->ShownValue(editRow, col);
        cell->writable = grid->IsEditable() && edits->Writable(col);
        return true;
    }
    if (auto* rows = dynamic_cast<ResultGridTable*>(grid->GetTable())) {
        const ResultPage* page = rows->Page();
        const int pageRow = rows->PageRow(row);
        if (!page || pageRow < 0)
            return false;
        DescribeColumn(*page, col, cell);
        cell->value = PageCellValue(*page, pageRow, col);
        return true;
    }
    return false;
}

bool WriteGridCellText(wxGrid* grid, int row, int col, const wxString& text, wxString* why)
{
    auto* edits = grid ? dynamic_cast<DataGridTable*>(grid->GetTable()) : nullptr;
    if (!edits || !grid->IsEditable() || !edits->Writable(col)) {
        *why = "The cell cannot be changed here.";
        return false;
    }
    CellValue value;
    if (!edits->ValueFromText(col, text, &value, why))
        return false;
    if (grid->IsCellEditControlShown())
        grid->DisableCellEditControl();
    if (!edits->SetCellValue(row, col, value)) {
        *why = "The cell cannot be changed here.";
        return false;
    }
    grid->ForceRefresh();
    return true;
}
