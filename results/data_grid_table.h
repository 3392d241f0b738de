#pragma once

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include <wx/grid.h>

#include "db/row_edit_statements.h"
#include "results/pending_edits.h"
#include "results/result_grid_table.h"
#include "results/result_page.h"

// The grid's view of a table's rows and the changes pending on them: the
// values read, replaced by the user's where there are any, the added rows at
// the end. Changed cells, added rows and rows marked for deletion are drawn
// in a colour of their own and carry a mark as well (a bold value, the row
// label's "*", "NEW" and "DEL"). Binary columns show and take 0x hexadecimal.
// A value longer than ResultPage::previewBytes shows its start, read-only.
// A column of an added row that nothing was typed into reads "DEFAULT".
class DataGridTable : public wxGridTableBase {
public:
    DataGridTable();
    ~DataGridTable() override;

    // The marks' colours from the palette in use (CurrentPalette); the
    // grid's own colours are ColourResultGrid's.
    void ApplyColours();
    // The page whose rows are shown (rows may still arrive), which columns
    // take bytes, which may be written at all, and the edits on the rows.
    void SetData(std::shared_ptr<const ResultPage> page, std::vector<bool> binary, std::vector<bool> writable,
                 PendingEdits* edits);
    // Tells the grid that rows came or went (rows read, rows added or undone)
    // and that the marks may have changed: the grid keeps the look of the
    // last cell it asked for, and would draw it with a mark that is gone.
    void SyncRows();
    // Shows the rows read that order names, in its order, and the added rows
    // after them (null: every row read, in the order read).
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
    // The edits' row (a row read, or an added one) that grid row `row` shows,
    // -1 for none; and the grid row that shows an edits' row, -1 when the
    // order leaves it out. Without an order the two are the same.
    int EditRow(int row) const;
    int GridRow(int editRow) const;

    // The rows read, as the grid shows them: the page's, or, once rows were
    // read again after an Apply, the page's with those rows' new values.
    int ReadRowCount() const;
    // Rows read again: `fresh` holds the new values of read rows, `removed`
    // the read rows that are gone, `appended` rows read that follow the
    // others. Row numbers are the read rows' before the call; the rows after
    // a removed one move up. The edits are the caller's to reset.
    void ReplaceReadRows(const std::map<int, std::vector<CellValue>>& fresh, const std::set<int>& removed,
                         std::vector<std::vector<CellValue>> appended);

    // These take the edits' rows (EditRow).
    // The value a cell was read with (an added row reads NULL).
    CellValue ReadValue(int row, int col) const;
    std::vector<CellValue> ReadRow(int row) const;
    // The value shown: the user's, or the one read.
    CellValue ShownValue(int row, int col) const;
    // The text the user typed as the cell's new value: false with the reason
    // when it cannot be written (not hexadecimal, or not in the encoding).
    bool ValueFromText(int col, const wxString& text, CellValue* value, wxString* why) const;
    bool Writable(int col) const;
    // Writes a value into the edits as typing it would; false when the cell
    // cannot take it (not writable, or no such row).
    bool SetCellValue(int gridRow, int col, const CellValue& value);
    // The cell's value is longer than the grid shows (and takes by typing).
    bool Cut(int gridRow, int col) const;
    // The page whose rows are shown (null before SetData).
    const ResultPage* Page() const { return page.get(); }
    // Called after the grid wrote a value into the edits.
    void OnEdited(std::function<void()> handler) { edited = std::move(handler); }

    int GetNumberRows() override;
    int GetNumberCols() override;
    bool IsEmptyCell(int row, int col) override;
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    wxString GetColLabelValue(int col) override;
    wxString GetRowLabelValue(int row) override;
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;
    // A grid that takes another table still keeps this one's last look.
    void SetView(wxGrid* grid) override;

private:
    wxString Text(const CellValue& value, int col) const;

    std::shared_ptr<const ResultPage> page;
    std::vector<bool> binary;
    std::vector<bool> writable;
    PendingEdits* edits = nullptr;
    std::function<void()> edited;
    std::shared_ptr<const RowOrder> order;
    int sortMark = -1;
    std::vector<bool> linkColumns;
    bool sortAscending = true;
    // After ReplaceReadRows: each read row's source, a page row (>= 0) or
    // -1 - its index in `ownRows`; page rows read again have their values
    // in `replaced`.
    bool remapped = false;
    std::vector<int> readOrder;
    std::vector<std::vector<CellValue>> ownRows;
    std::map<int, std::vector<CellValue>> replaced;
    int rows = 0;
    int cols = 0;
    // The cell whose look the grid keeps (the last it asked for).
    int cachedRow = -1;
    int cachedCol = -1;
    wxGridCellAttr* changedAttr;
    wxGridCellAttr* addedAttr;
    wxGridCellAttr* deletedAttr;
    wxGridCellAttr* nullAttr;
    wxGridCellAttr* readOnlyAttr;
};

// The value of a row set's cell as read (data rows from 0); NULL outside it.
CellValue PageCellValue(const ResultPage& page, int row, int col);

// Bytes as 0x and hexadecimal digits ("" for none); and back: false when the
// text is not "0x" followed by an even number of hexadecimal digits (or empty).
wxString HexText(const std::string& bytes);
bool BytesFromHex(const wxString& text, std::string* bytes);
