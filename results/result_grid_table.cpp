#include "results/result_grid_table.h"

void ResultGridTable::SetData(std::shared_ptr<const ResultPage> rowSet)
{
    page = std::move(rowSet);
    rows = page ? page->rows : 0;
    cols = page ? page->cols : 0;
}

void ResultGridTable::SyncRows()
{
    if (!page || page->rows <= rows)
        return;
    const int added = page->rows - rows;
    rows = page->rows;
    if (wxGrid* grid = GetView()) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, added);
        grid->ProcessTableMessage(message);
    }
}

int ResultGridTable::GetNumberRows()
{
    return rows;
}

int ResultGridTable::GetNumberCols()
{
    return cols;
}

bool ResultGridTable::IsEmptyCell(int, int)
{
    // No cell of a result is empty in content: an SQL NULL reads "NULL" and
    // an empty string is a value. Long texts therefore never overflow into
    // their neighbours.
    return false;
}

wxString ResultGridTable::GetValue(int row, int col)
{
    if (!page || row < 0 || col < 0 || row >= rows || col >= cols)
        return wxString();
    // Data rows follow the row of column names.
    return page->CellPreview(static_cast<std::size_t>(row + 1) * cols + col);
}

void ResultGridTable::SetValue(int, int, const wxString&)
{
}

wxString ResultGridTable::GetColLabelValue(int col)
{
    if (!page || col < 0 || col >= cols)
        return wxString();
    return page->Cell(static_cast<std::size_t>(col));
}
