#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "db/connection_id.h"
#include "db/lifeline.h"
#include "db/row_edit_statements.h"
#include "navigate/foreign_keys.h"

class wxChoice;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;

// Choosing the value of a foreign-key cell from the rows of the table the
// key refers to: their key values with one describing column beside them
// (the first text column, or another one chosen), read from the server a
// page at a time in key order as the list is scrolled, filtered by a text
// typed (in the key or the describing column). Never reads the whole table.
class ValuePickerDialog : public wxDialog {
public:
    // columns: every column of the referenced table; describe: the one shown
    // first beside the key ("" for none).
    ValuePickerDialog(wxWindow* parent, ConnectionId connection, ForeignKey key, std::vector<std::string> columns,
                      const std::string& describe);
    ~ValuePickerDialog() override;

    // The key values of the row chosen (the referenced columns', in the
    // key's order); empty before one is.
    const std::vector<CellValue>& Chosen() const { return chosen; }

    wxTextCtrl* SearchBox() const { return searchBox; }
    wxChoice* DescribeChoice() const { return describeChoice; }
    wxListCtrl* List() const;
    int RowsRead() const { return static_cast<int>(rows.size()); }
    bool Reading() const { return reading; }
    bool AllRead() const { return !more; }
    // Reads the rows again for the search box and the describing column now.
    void Restart();
    // Reads the next page when the list's end is near the rows read.
    void WantRow(long index);
    // Takes the row (as a double-click on it does) and ends the dialog.
    void Choose(long index);

    static constexpr int pageRows = 200;

private:
    class RowList;
    void ReadPage();
    wxString ItemText(long item, long column) const;

    const ConnectionId connection;
    const ForeignKey key;
    std::vector<std::string> columns;
    wxTextCtrl* searchBox = nullptr;
    wxChoice* describeChoice = nullptr;
    RowList* list = nullptr;
    wxStaticText* state = nullptr;
    wxTimer typing;

    std::string describe;
    std::string search;
    std::vector<std::vector<CellValue>> rows;  // the key's values, then the describing column's
    std::vector<bool> binary;                   // of those columns, as the first page said
    bool more = true;
    bool reading = false;
    unsigned long generation = 0;
    std::vector<CellValue> chosen;
    Lifeline<ValuePickerDialog> life{this};
};
