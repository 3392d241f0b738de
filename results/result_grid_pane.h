#pragma once

#include <cstddef>
#include <memory>

#include <wx/panel.h>
#include <wx/timer.h>

#include "results/export_format.h"
#include "results/result_page.h"
#include "results/row_order_task.h"

class DataGridTable;
class ResultEdits;
class ResultGridTable;
struct EditableRowSet;
class wxButton;
class wxChoice;
class wxGrid;
class wxGridEvent;
class wxStaticText;
class wxTextCtrl;

// One row set on the Result page: a filter bar above its grid. A click on a
// column's label sorts by it (again for descending, a third time back to the
// server's order); the filter box keeps the rows where any column, or the
// column chosen beside it, contains the text typed (case ignored). Both are
// worked out off the window's thread (RowOrderTask) and can be stopped; the
// grid shows the rows through an index of row numbers. Ctrl+C copies the
// selected cells tab-separated; the context menu copies them in other formats.
// A selection stays on its rows when they are sorted or filtered.
// Rows that can be written back to their table are edited in place as on a
// data page (the edits live in ResultEdits, not here); for others a line
// above the grid says why they are read-only.
class ResultGridPane : public wxPanel {
public:
    // How the pane shows its rows, to be given back to a new pane of the same
    // row set: the sort, the filter as the bar holds it, and the rows shown.
    struct View {
        enum class Work { None, Sort, Filter };
        int sortColumn = -1;  // -1: the server's order
        bool descending = false;
        wxString filter;
        int filterColumn = -1;  // -1: all columns
        std::shared_ptr<const RowOrder> order;  // null: every row, in the server's order
        Work unfinished = Work::None;  // being worked out (or typed, not yet applied)
    };

    ResultGridPane(wxWindow* parent, const std::shared_ptr<const ResultPage>& page);
    ~ResultGridPane() override;

    wxGrid* Grid() const { return grid; }
    ResultGridTable* Table() const;
    wxTextCtrl* FilterBox() const { return filterBox; }
    wxChoice* FilterColumn() const { return filterColumn; }
    wxStaticText* StateText() const { return state; }
    wxButton* StopButton() const { return stopButton; }

    // Sorting by a column: as a click on its label does, and what is shown now.
    void ClickColumnLabel(int col);
    int SortColumn() const { return sortColumn; }
    bool SortDescending() const { return descending; }
    // Starts the filter with what the box holds now (typing waits a moment).
    void ApplyFilter();
    bool Working() const { return task.Running(); }
    void StopWork();
    // The selected cells, in a format, on the clipboard.
    void CopySelection(RowFormat format);

    View SaveView() const;
    // Shows the rows as view says; what was being worked out starts again.
    void RestoreView(const View& view);

    // Editing. The pane shows the edit state of row set `index` of owner.
    void AttachEdits(ResultEdits* owner, std::size_t index);
    // The state changed: shows whether the rows can be edited and what is pending.
    void ShowEdits();
    // After an Apply the row set shows other rows (as the server stored them).
    void RowsReplaced();
    // Puts the cursor on a row of the edits (one an Apply failed on).
    void ShowEditRow(int editRow);
    bool Editable() const;
    DataGridTable* EditTable() const { return editTable; }
    // The line above the grid saying why the rows are read-only, the note
    // and buttons under it and the pane of pending statements; each made
    // when first needed (null before).
    wxStaticText* ReasonLine() const { return reasonLine; }
    wxStaticText* EditNote() const { return editNote; }
    wxTextCtrl* PendingPane() const { return pendingPane; }
    wxButton* ApplyButton() const { return applyButton; }
    // The grid and the note in the palette in use (after the appearance changed).
    void ApplyColours();
    void ApplyEdits();
    void DiscardEdits();
    void UndoEdit();
    void SetNullInSelection();
    void AddRow();
    void DeleteSelectedRows();

private:
    void Apply();
    void ShowState();
    void OnLabelClick(wxGridEvent& event);
    void OnCellRightClick(wxGridEvent& event);
    void OnGridKey(wxKeyEvent& event);
    void OnCopyCommand(wxCommandEvent& event);
    void SetShownOrder(std::shared_ptr<const RowOrder> order, int sortMark, bool ascending);
    // The row a grid row shows: the row set's, or while editing the edits'.
    int RowOfGridRow(int gridRow) const;
    void StartEditing(const std::shared_ptr<const RowOrder>& order);
    void MakeEditWidgets();
    void ShowReadOnlyReason();
    bool EditKey(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnCellChanging(wxGridEvent& event);

    std::shared_ptr<const ResultPage> page;
    wxGrid* grid = nullptr;
    wxTextCtrl* filterBox = nullptr;
    wxChoice* filterColumn = nullptr;
    wxStaticText* state = nullptr;
    wxButton* stopButton = nullptr;
    wxTimer typingTimer;
    wxTimer progressTimer;
    int sortColumn = -1;
    bool descending = false;
    bool working = false;
    bool sorting = false;
    wxString sortNotice;  // why the column clicked is not sorted, "" when it is
    RowOrderTask task{this};

    ResultEdits* editOwner = nullptr;
    std::size_t editIndex = 0;
    std::shared_ptr<EditableRowSet> editState;
    // While editing the grid shows editTable; readTable keeps the rows in
    // the order shown for copying.
    DataGridTable* editTable = nullptr;
    std::unique_ptr<ResultGridTable> readTable;
    wxStaticText* reasonLine = nullptr;
    wxStaticText* editNote = nullptr;
    wxButton* applyButton = nullptr;
    wxButton* discardButton = nullptr;
    wxTextCtrl* pendingPane = nullptr;
    wxString refused;  // a value not taken, until the next change
    bool noteIsError = false;
    bool escapeHooked = false;
};
