#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/weakref.h>

#include "db/connection_id.h"
#include "db/lifeline.h"
#include "navigate/foreign_keys.h"

class Connection;
class Edit;
class ResultNotebook;
class TableDataView;
class wxGrid;
class wxMenu;
class wxWindow;

// The context menu items of a grid's cell that follow its row's foreign keys.
void AppendKeyItems(wxMenu* menu);

// One cell's row as the key commands read it: the table its column comes
// from and, for each column of the grid from that table, its name, whether
// it holds bytes, and the row's value.
struct KeyRow {
    std::string db;
    std::string table;
    std::string column;  // the cell's own column
    std::vector<std::string> columns;
    std::vector<bool> binary;
    std::vector<CellValue> values;
    std::vector<int> gridColumns;  // where each of those columns is in the grid
    ConnectionId connection = 0;
};
// The row of the grid's cell, false (with why) when its column comes from no table.
bool KeyRowOf(wxGrid* grid, int row, int col, KeyRow* keyRow, wxString* why);
// The values of columns in the row (false when the row does not hold one of them).
bool ValuesOf(const KeyRow& row, const std::vector<std::string>& columns, std::vector<CellValue>* values,
              std::vector<bool>* binary);

// Follows foreign keys from the cells of the frame's grids: Ctrl+click or
// "Go to referenced row" opens the row the cell's key refers to, "Rows
// referencing this" lists the keys that point at the row; Back and Forward
// walk the pages so opened. The catalogue and the rows are read on the
// grid's connection's thread, under its busy rule.
class KeyNavigator : public wxEvtHandler {
public:
    struct Host {
        wxWindow* frame = nullptr;
        std::function<ResultNotebook*()> resultNotebook;
        Edit* queryLog = nullptr;
    };
    explicit KeyNavigator(Host host);
    ~KeyNavigator() override;

    // The grid of the cell selected last (the commands act on its cursor).
    void NoteGrid(wxGrid* grid) { current = grid; }
    wxGrid* CurrentGrid() const { return current.get(); }
    // Goes to the row the cell's key refers to (asking which key when the
    // column is in several); false when nothing was started.
    bool GoToReferencedRow(wxGrid* grid, int row, int col);
    // Offers the rows of the referenced table to choose the cell's value
    // from (ValuePickerDialog); the key's columns of the row take the chosen
    // row's values as pending changes.
    bool PickReferencedValue(wxGrid* grid, int row, int col);
    // Lists the keys that point at the cell's row, with their counts.
    bool ShowReferencingRows(wxGrid* grid, int row, int col);
    bool Back();
    bool Forward();
    bool CanGoBack() const { return at > 0; }
    bool CanGoForward() const { return at + 1 < trail.size(); }
    // Reads which columns of the grid are part of a key and marks them.
    void MarkKeyColumns(wxGrid* grid);

    // The pages of the trail, for tests.
    std::size_t TrailLength() const { return trail.size(); }
    bool Working() const { return working; }

private:
    struct Stop {
        ConnectionId connection = 0;
        std::string db;
        std::string table;
        wxString filter;
        wxWeakRef<TableDataView> page;
    };
    void OpenFiltered(const KeyRow& from, wxGrid* fromGrid, const std::string& db, const std::string& table,
                      const std::string& condition);
    void ShowStop(std::size_t index);
    // The value picker for the key of the row's cell; the chosen row's
    // values go into the key's columns of the row.
    void ShowPicker(const ForeignKey& chosen, const KeyRow& keyRow, wxGrid* grid, int row, const char* caption,
                    const std::vector<std::string>& columns, const std::string& describe);
    Connection* FreeConnection(ConnectionId id);
    // The row of the cell and its connection, free, for a command to start
    // on (marked working); null after telling the user why not.
    Connection* StartOnRow(wxGrid* grid, int row, int col, const char* caption, KeyRow* keyRow);
    void Ended();
    // The one key of keys the column is part of, asking the user when it
    // is in several; null (after saying why) when none is taken.
    const ForeignKey* ChooseKey(const std::vector<ForeignKey>& keys, const std::string& column, const char* caption);

    Host host;
    wxWeakRef<wxGrid> current;
    std::vector<Stop> trail;
    std::size_t at = 0;
    bool working = false;
    Lifeline<KeyNavigator> life{this};
};
