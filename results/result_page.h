#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <wx/strconv.h>
#include <wx/string.h>

#include "db/query_batch.h"

// One result in display form. A row set's cells are shared with the batch's
// cell block and converted to text only when read, with the converter that was
// active when the page was built: an encoding change later does not alter texts
// already shown. An SQL NULL reads "NULL".
struct ResultPage {
    int cols = 0;
    int rows = 0;
    int kind = ResultRowSet;
    wxString message;
    std::shared_ptr<const CellStore> cells;
    std::shared_ptr<const wxMBConv> conv;
    // What the server says of each column: what it holds and where it comes
    // from (row sets streamed by a run; empty otherwise: every column then
    // counts as text, and the rows cannot be edited).
    ColumnFactsList columns;
    // How the session that read the rows read literals then (its character
    // set is the cells' own).
    LiteralStyle session;
    // The kind of column col, text when not known.
    ValueKind KindOf(int col) const;

    // Slot index = row x cols + column, row 0 holding the column names. A
    // value that does not convert reads as "0x" and its bytes in hexadecimal.
    wxString Cell(std::size_t slot) const;
    bool CellConverts(std::size_t slot) const;
    // At most the first maxBytes of the value, followed by an ellipsis when cut:
    // a grid paints this, so a value of many megabytes costs no time.
    wxString CellPreview(std::size_t slot, std::size_t maxBytes = previewBytes) const;
    static constexpr std::size_t previewBytes = 4000;
};

// A run's pages; copies share the pages, which never change once built.
using ResultPageArray = std::vector<std::shared_ptr<const ResultPage>>;

// The Message page lines of the three kinds of result.
wxString RowSetMessage(int rows);
wxString ErrorMessage(int errorNo, const wxString& text);
wxString StatusMessage(const ResultNode& node, const wxMBConv& conv);
// "1 warning", "2 warnings".
wxString WarningCount(unsigned long long count);
// The lines of a statement's warnings, for under its result's line: one
// "Warning (Code 1265): ..." line each, then how many more there were, or why
// they could not be listed.
wxString WarningsMessage(const StatementWarnings& warnings, const wxMBConv& conv);
