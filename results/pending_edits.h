#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/edit_apply.h"
#include "db/row_edit_statements.h"

// The changes a grid holds before Apply: changed cells of the rows read,
// rows added at the end, rows marked for deletion; each change can be undone,
// the last first. Rows are the grid's: the rows read (0 to readRows - 1),
// then the added ones.
class PendingEdits {
public:
    void Reset(int readRows);
    int ReadRows() const { return readRows; }
    int Rows() const { return readRows + static_cast<int>(added.size()); }
    bool Empty() const { return changed.empty() && deleted.empty() && added.empty(); }

    bool IsAdded(int row) const { return row >= readRows; }
    bool IsDeleted(int row) const { return deleted.count(row) != 0; }
    bool IsChanged(int row) const;
    // The value the user gave the cell, or null when it keeps the value read
    // (for an added row: its default).
    const CellValue* ValueOf(int row, int col) const;

    // Sets a cell; `read` is the value the row was read with (a value equal
    // to it drops the change). Nothing for a row marked for deletion.
    void SetCell(int row, int col, const CellValue& value, const CellValue& read);
    // Adds an empty row at the end; returns its row.
    int AddRow();
    // Marks rows for deletion; an added row so marked is not inserted.
    void MarkDeleted(const std::vector<int>& rows);
    // Undoes the last change; false when there is none.
    bool Undo();

    // The statements Apply sends: deletions, then updates, then insertions,
    // each in row order. readValue(row) gives the row's values as read.
    template <typename ReadRow>
    std::vector<EditStatement> Statements(const EditTarget& target, const LiteralStyle& style,
                                          ReadRow readValue) const;

private:
    struct Step {
        enum Kind { Cell, Add, Delete } kind = Cell;
        int row = -1;
        int col = -1;
        bool had = false;  // Cell: the cell had a value of the user's before
        CellValue before;
        std::vector<int> rows;  // Delete: the rows this step marked
    };
    int readRows = 0;
    std::map<int, std::map<int, CellValue>> changed;  // read rows
    std::vector<std::map<int, CellValue>> added;
    std::set<int> deleted;
    std::vector<Step> undo;
};

template <typename ReadRow>
std::vector<EditStatement> PendingEdits::Statements(const EditTarget& target, const LiteralStyle& style,
                                                    ReadRow readValue) const
{
    std::vector<EditStatement> statements;
    for (int row : deleted) {
        if (row >= readRows)
            continue;
        const std::vector<CellValue> original = readValue(row);
        statements.push_back({EditKind::Delete, DeleteStatement(target, original, style),
                              RowExistsStatement(target, original, style), row});
    }
    for (const auto& [row, cells] : changed) {
        if (deleted.count(row) || cells.empty())
            continue;
        const std::vector<CellValue> original = readValue(row);
        const ColumnValues changes(cells.begin(), cells.end());
        statements.push_back({EditKind::Update, UpdateStatement(target, original, changes, style),
                              RowExistsStatement(target, original, style), row});
    }
    for (std::size_t i = 0; i < added.size(); ++i) {
        const int row = readRows + static_cast<int>(i);
        if (deleted.count(row))
            continue;
        const ColumnValues values(added[i].begin(), added[i].end());
        statements.push_back({EditKind::Insert, InsertStatement(target, values, style), std::string(), row});
    }
    return statements;
}
