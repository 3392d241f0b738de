#pragma once

#include <string>
#include <vector>

#include <wx/grid.h>

// Tells the grid that its table's rows were replaced: a change of the row
// count, then a repaint of only the rows (below both counts) marked changed.
// Returns whether any such row was repainted.
bool ShowReplacedRows(wxGrid* grid, wxGridTableBase* table, int oldCount, const std::vector<bool>& changed);

// Rows of texts in the server's bytes, read by a grid as it paints; a
// refresh repaints only the rows whose text changed.
class TextRowsTable : public wxGridTableBase {
public:
    explicit TextRowsTable(std::vector<wxString> labels) : labels(std::move(labels)) {}

    int GetNumberRows() override { return static_cast<int>(rows.size()); }
    int GetNumberCols() override { return static_cast<int>(labels.size()); }
    bool IsEmptyCell(int, int) override { return false; }
    wxString GetValue(int row, int col) override;
    void SetValue(int, int, const wxString&) override {}
    wxString GetColLabelValue(int col) override;

    const std::vector<std::vector<std::string>>& Rows() const { return rows; }
    // Shows the rows in the grid that reads this table: row count changes
    // told, changed rows painted.
    void Show(wxGrid* grid, std::vector<std::vector<std::string>> newRows);

private:
    std::vector<wxString> labels;
    std::vector<std::vector<std::string>> rows;
};
