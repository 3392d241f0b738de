#pragma once

#include <memory>

#include <wx/grid.h>

#include "results/result_page.h"

// The grid's view of one row set. It holds the run's shared page and converts
// a cell only when the grid asks for it, so a million-row result costs the
// grid nothing beyond the cells on screen. Rows only ever grow, while the row
// set arrives; an edit reverts when the editor closes.
class ResultGridTable : public wxGridTableBase {
public:
    void SetData(std::shared_ptr<const ResultPage> rowSet);
    // Tells the grid about rows the page gained since the last call.
    void SyncRows();
    const ResultPage* Page() const { return page.get(); }

    int GetNumberRows() override;
    int GetNumberCols() override;
    bool IsEmptyCell(int row, int col) override;
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    wxString GetColLabelValue(int col) override;

private:
    int rows = 0;
    int cols = 0;
    std::shared_ptr<const ResultPage> page;
};
