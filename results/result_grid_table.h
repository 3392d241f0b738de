#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/grid.h>

#include "results/result_page.h"

// The order in which a grid shows a row set's rows: row numbers from 0.
using RowOrder = std::vector<std::uint32_t>;

// The grid's view of one row set. It holds the run's shared page and converts
// a cell only when the grid asks for it, so a million-row result costs the
// grid nothing beyond the cells on screen. Rows only ever grow, while the row
// set arrives; an edit reverts when the editor closes. A row order (a sort or
// a filter) shows the rows it names, in its order, instead of all of them.
class ResultGridTable : public wxGridTableBase {
public:
    void SetData(std::shared_ptr<const ResultPage> rowSet);
    // Tells the grid about rows the page gained since the last call (not
    // while a row order is shown: it names the rows it holds).
    void SyncRows();
    const ResultPage* Page() const { return page.get(); }

    // Shows the rows of order (null: every row of the page, in its order).
    void SetOrder(std::shared_ptr<const RowOrder> order);
    const std::shared_ptr<const RowOrder>& Order() const { return order; }
    // The column whose label shows the sort's arrow (-1 for none).
    void SetSortMark(int col, bool ascending);
    // The columns whose labels carry the mark of a foreign key.
    void SetLinkColumns(std::vector<bool> columns) { linkColumns = std::move(columns); }
    bool IsLinkColumn(int col) const
    {
        return col >= 0 && static_cast<std::size_t>(col) < linkColumns.size() && linkColumns[static_cast<std::size_t>(col)];
    }
    // The page's data row (from 0) that grid row `row` shows.
    int PageRow(int row) const;

    int GetNumberRows() override;
    int GetNumberCols() override;
    bool IsEmptyCell(int row, int col) override;
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    wxString GetColLabelValue(int col) override;

private:
    void Resize(int newRows);

    int rows = 0;
    int cols = 0;
    std::shared_ptr<const ResultPage> page;
    std::shared_ptr<const RowOrder> order;
    int sortMark = -1;
    std::vector<bool> linkColumns;
    bool sortAscending = true;
};
