#pragma once

#include <map>
#include <string>
#include <vector>

#include <wx/grid.h>

#include "admin/process_list.h"

// The rows the process list shows, read by the grid as it paints: nothing is
// copied into the grid, and a refresh tells which rows changed so only those
// are painted again.
class ProcessGridTable : public wxGridTableBase {
public:
    int GetNumberRows() override { return static_cast<int>(rows.size()); }
    int GetNumberCols() override { return ProcessColumnCount; }
    bool IsEmptyCell(int, int) override { return false; }
    wxString GetValue(int row, int col) override;
    void SetValue(int, int, const wxString&) override {}
    wxString GetColLabelValue(int col) override;
    wxString GetRowLabelValue(int row) override;
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;

    // Takes the rows to show and their marks; returns, for each new row that
    // also existed before at its index, whether anything shown in it changed
    // (rows past the old count count as changed).
    std::vector<bool> Replace(std::vector<ProcessRow> shown, std::vector<SessionMark> marks);

    const std::vector<ProcessRow>& Rows() const { return rows; }
    SessionMark Mark(int row) const;
    void SetSort(int column, bool ascending)
    {
        sortColumn = column;
        sortAscending = ascending;
    }

private:
    std::vector<ProcessRow> rows;
    std::vector<SessionMark> marks;
    int sortColumn = ColId;
    bool sortAscending = true;
};

// The cell's text as shown (in the server's bytes): NULL for an SQL NULL,
// the progress with one decimal and "%", nothing when the server gives none.
std::string ProcessCellText(const ProcessRow& row, int column);
