#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class wxGrid;

// What the grids of rows share about selecting them: Ctrl+A selects every
// row, and a click on a row label (or the corner) gives the grid the
// keyboard focus, so that the keys that act on the selection reach it.
void BindSelectionKeys(wxGrid* grid);

// A grid's selection and cursor held by the rows they are on rather than by
// their places, to be put back once the rows are shown in another order or
// filtered: a selected row is selected again where it is now; rows no longer
// shown drop out. A row is known by a number the caller gives it (the row
// set's row, say); rowOf(gridRow) gives it, -1 for a row that has none.
class HeldSelection {
public:
    // Takes what is selected now (rowOf is asked for the selected rows and
    // the cursor's only). everyRowShown: the grid shows every row there is,
    // so a block over all its rows (Ctrl+A) stands for all rows, also those
    // a later filter hides; otherwise such a block holds the rows shown.
    static HeldSelection Take(wxGrid* grid, const std::function<int(int gridRow)>& rowOf, bool everyRowShown);
    // Selects the held rows where rowOf now finds them (asked for every row
    // of the grid), the cursor too. A selection that would take more blocks
    // than the grid handles well is cleared instead; false then.
    bool PutBack(wxGrid* grid, const std::function<int(int gridRow)>& rowOf) const;
    bool Empty() const { return spans.empty() && everyRow.empty() && cursorRow < 0; }

    // More separate blocks than this are not selected again.
    static constexpr std::size_t blockLimit = 5000;

private:
    struct Span {
        int row;  // the caller's number of the row
        int left;
        int right;
    };
    std::vector<Span> spans;
    // Columns selected in every row (Ctrl+A, a whole column).
    std::vector<std::pair<int, int>> everyRow;
    int cursorRow = -1;
    int cursorCol = 0;
    int maxRow = -1;
};

// The same for rows that are read again from the server in another order:
// known by the values of their key columns (bytes, and whether NULL).
class KeyedSelection {
public:
    // A key cell's value as bytes that tell NULL apart from every value
    // (for example "" for NULL and "=" followed by the value's bytes).
    using KeyValue = std::function<std::string(int gridRow, int col)>;
    void Hold(wxGrid* grid, const std::vector<int>& keyColumns, const KeyValue& valueOf);
    // Puts the held selection back on the rows with the same key, when the
    // key columns are the same; what is held is dropped either way.
    void PutBack(wxGrid* grid, const std::vector<int>& keyColumns, const KeyValue& valueOf);
    void Drop();
    bool Holding() const { return holding; }

private:
    std::string KeyOf(int gridRow, const KeyValue& valueOf) const;

    bool holding = false;
    std::vector<int> columns;
    std::unordered_map<std::string, int> numbers;
    HeldSelection held;
};
