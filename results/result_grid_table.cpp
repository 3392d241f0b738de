#include "results/result_grid_table.h"

// Sends the grid no message, so it belongs before the table is attached.
void ResultGridTable::SetData(std::shared_ptr<const ResultPage> rowSet)
{
    page = std::move(rowSet);
    order.reset();
    rows = page ? page->rows : 0;
    cols = page ? page->cols : 0;
}

void ResultGridTable::Resize(int newRows)
{
    const int old = rows;
    rows = newRows;
    wxGrid* grid = GetView();
    if (!grid || newRows == old)
        return;
    if (newRows > old) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, newRows - old);
        grid->ProcessTableMessage(message);
    } else {
        // Going from 100 rows to 30 reports 70 rows deleted from position 30 on.
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, newRows, old - newRows);
        grid->ProcessTableMessage(message);
    }
}

void ResultGridTable::SyncRows()
{
    if (!page || order || page->rows <= rows)
        return;
    Resize(page->rows);
}

void ResultGridTable::SetOrder(std::shared_ptr<const RowOrder> newOrder)
{
    order = std::move(newOrder);
    Resize(order ? static_cast<int>(order->size()) : page ? page->rows : 0);
    // A sort keeps the row count, so Resize sends nothing and the cells must be repainted here.
    if (wxGrid* grid = GetView())
        grid->ForceRefresh();
}

void ResultGridTable::SetSortMark(int col, bool ascending)
{
    sortMark = col;
    sortAscending = ascending;
    if (wxGrid* grid = GetView())
        grid->GetGridColLabelWindow()->Refresh();
}

int ResultGridTable::PageRow(int row) const
{
    // The row count equals the order's size while one is set, so this check also guards the index
    // below.
    if (row < 0 || row >= rows)
        return -1;
    return order ? static_cast<int>((*order)[static_cast<std::size_t>(row)]) : row;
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
    // Page row 2, column 3 of 5 columns is slot (2 + 1) * 5 + 3 = 18.
    const int pageRow = PageRow(row);
    if (!page || pageRow < 0 || col < 0 || col >= cols)
        return wxString();
    // Data rows follow the row of column names.
    return page->CellPreview(static_cast<std::size_t>(pageRow + 1) * cols + col);
}

void ResultGridTable::SetValue(int, int, const wxString&)
{
}

wxString ResultGridTable::GetColLabelValue(int col)
{
    if (!page || col < 0 || col >= cols)
        return wxString();
    // A north-east arrow marks a column of a foreign key.
    const wxString name = page->Cell(static_cast<std::size_t>(col)) +
                          (IsLinkColumn(col) ? wxString::FromUTF8(" \xe2\x86\x97") : wxString());
    if (col != sortMark)
        return name;
    // Black up- and down-pointing triangles.
    return name + wxString::FromUTF8(sortAscending ? " \xe2\x96\xb2" : " \xe2\x96\xbc");
}
