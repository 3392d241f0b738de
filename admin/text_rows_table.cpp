#include "admin/text_rows_table.h"

#include "db/active_conv.h"

wxString TextRowsTable::GetValue(int row, int col)
{
    if (row < 0 || row >= GetNumberRows())
        return wxString();
    const std::vector<std::string>& cells = rows[static_cast<std::size_t>(row)];
    return col >= 0 && static_cast<std::size_t>(col) < cells.size() ? FromServerBytes(cells[static_cast<std::size_t>(col)].c_str())
                                                                  : wxString();
}

wxString TextRowsTable::GetColLabelValue(int col)
{
    return col >= 0 && static_cast<std::size_t>(col) < labels.size() ? labels[static_cast<std::size_t>(col)] : wxString();
}

void TextRowsTable::Show(wxGrid* grid, std::vector<std::vector<std::string>> newRows)
{
    const int oldCount = GetNumberRows();
    std::vector<bool> changed(newRows.size(), true);
    for (std::size_t r = 0; r < newRows.size() && r < rows.size(); ++r)
        changed[r] = newRows[r] != rows[r];
    rows = std::move(newRows);
    ShowReplacedRows(grid, this, oldCount, changed);
}

bool ShowReplacedRows(wxGrid* grid, wxGridTableBase* table, int oldCount, const std::vector<bool>& changed)
{
    const int newCount = table->GetNumberRows();
    if (newCount > oldCount) {
        wxGridTableMessage message(table, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, newCount - oldCount);
        grid->ProcessTableMessage(message);
    } else if (newCount < oldCount) {
        wxGridTableMessage message(table, wxGRIDTABLE_NOTIFY_ROWS_DELETED, newCount, oldCount - newCount);
        grid->ProcessTableMessage(message);
    }
    bool any = false;
    for (int r = 0; r < newCount && r < oldCount && static_cast<std::size_t>(r) < changed.size(); ++r)
        if (changed[static_cast<std::size_t>(r)]) {
            grid->RefreshBlock(r, 0, r, table->GetNumberCols() - 1);
            any = true;
        }
    return any;
}
