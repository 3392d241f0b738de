/*
 * Holds a grid's unsaved edits apart from the rows that were read, and records a step for each
 * effective change so that it can be reversed. Changed cells of read rows are keyed by grid row,
 * while added rows are indexed from readRows on. Undo relies on strict last-first order: each step
 * is reversed in the state it left behind.
 */
#include "results/pending_edits.h"

void PendingEdits::Reset(int rows)
{
    // Row numbers from here on are relative to the new count, so the edits and undo steps of the
    // old rows must go with it.
    readRows = rows;
    changed.clear();
    added.clear();
    deleted.clear();
    undo.clear();
}

bool PendingEdits::IsChanged(int row) const
{
    const auto found = changed.find(row);
    // An entry can remain in the map with no cells left in it, so finding the row is not enough.
    return found != changed.end() && !found->second.empty();
}

// The pointer leads into the stored maps, so use it before the next change or undo.
const CellValue* PendingEdits::ValueOf(int row, int col) const
{
    const std::map<int, CellValue>* cells = nullptr;
    if (row >= readRows) {
        const std::size_t index = static_cast<std::size_t>(row - readRows);
        if (index >= added.size())
            return nullptr;
        cells = &added[index];
    } else {
        const auto found = changed.find(row);
        if (found == changed.end())
            return nullptr;
        cells = &found->second;
    }
    const auto cell = cells->find(col);
    return cell == cells->end() ? nullptr : &cell->second;
}

void PendingEdits::SetCell(int row, int col, const CellValue& value, const CellValue& read)
{
    if (row < 0 || row >= Rows() || IsDeleted(row))
        return;
    std::map<int, CellValue>& cells =
        row >= readRows ? added[static_cast<std::size_t>(row - readRows)] : changed[row];
    Step step;
    step.kind = Step::Cell;
    step.row = row;
    step.col = col;
    const auto found = cells.find(col);
    step.had = found != cells.end();
    // For a read value A, setting B stores B with had false; setting A again erases it and keeps B
    // in the step, so one Undo brings B back.
    if (step.had)
        step.before = found->second;
    // Back to the value read: no change any more (an added row has no value read).
    if (row < readRows && value == read) {
        if (!step.had)
            return;
        cells.erase(col);
    } else {
        // Setting the same value again records no step, so Undo never spends a turn on it.
        if (step.had && found->second == value)
            return;
        cells[col] = value;
    }
    undo.push_back(std::move(step));
}

int PendingEdits::AddRow()
{
    added.emplace_back();
    Step step;
    step.kind = Step::Add;
    // The row is already in the list, so Rows() counts it: with 10 rows read and 2 added before,
    // the new row is 12.
    step.row = Rows() - 1;
    undo.push_back(step);
    return step.row;
}

void PendingEdits::MarkDeleted(const std::vector<int>& rows)
{
    Step step;
    step.kind = Step::Delete;
    for (int row : rows)
        if (row >= 0 && row < Rows() && deleted.insert(row).second)
            step.rows.push_back(row);
    if (!step.rows.empty())
        undo.push_back(std::move(step));
}

bool PendingEdits::Undo()
{
    if (undo.empty())
        return false;
    Step step = std::move(undo.back());
    undo.pop_back();
    switch (step.kind) {
    case Step::Cell: {
        std::map<int, CellValue>& cells =
            step.row >= readRows ? added[static_cast<std::size_t>(step.row - readRows)] : changed[step.row];
        if (step.had)
            cells[step.col] = step.before;
        else
            cells.erase(step.col);
        if (step.row < readRows && cells.empty())
            changed.erase(step.row);
        break;
    }
    case Step::Add:
        // Rows are added only at the end and later steps are already undone, so the last row is
        // the one this step added.
        added.pop_back();
        deleted.erase(step.row);
        break;
    case Step::Delete:
        for (int row : step.rows)
            deleted.erase(row);
        break;
    }
    return true;
}
