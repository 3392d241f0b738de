#include "results/result_grid_pane.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "db/active_conv.h"
#include "navigate/key_navigator.h"
#include "results/data_grid_table.h"
#include "results/grid_copy.h"
#include "results/grid_editing.h"
#include "results/grid_selection.h"
#include "results/result_edits.h"
#include "results/result_grid_table.h"
#include "results/result_notebook.h"
#include "results/table_data_view.h"
#include "ui/window_ids.h"

namespace {

// Typing waits this long before the rows are filtered.
constexpr int typingMilliseconds = 250;
// How often the percentage in the bar is brought up to date while the task runs.
constexpr int progressMilliseconds = 100;

}  // namespace

ResultGridPane::ResultGridPane(wxWindow* parent, const std::shared_ptr<const ResultPage>& page)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "gridpane"), page(page)
{
    filterBox = new wxTextCtrl(this, ID_GRID_FILTER, wxString(), wxDefaultPosition, wxSize(220, -1),
                               wxTE_PROCESS_ENTER, wxDefaultValidator, "filter");
    filterBox->SetHint("Filter rows");
    filterColumn = new wxChoice(this, ID_GRID_FILTER_COLUMN, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                wxDefaultValidator, "filtercolumn");
    filterColumn->Append("All columns");
    for (int c = 0; page && c < page->cols; ++c)
        filterColumn->Append(page->Cell(static_cast<std::size_t>(c)));
    filterColumn->SetSelection(0);
    state = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE,
                             "filterstate");
    stopButton = new wxButton(this, ID_GRID_FILTER_STOP, "Stop", wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT, wxDefaultValidator, "filterstop");
    stopButton->Hide();

    auto* table = new ResultGridTable;
    table->SetData(page);
    grid = new wxGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid");
    grid->SetRowLabelSize(25);
    grid->SetColLabelSize(25);
    grid->SetTable(table, true, wxGrid::wxGridSelectCells);
    // Without a minimum of its own the grid would ask for all its rows and
    // leave nothing of the slot to the pane of pending statements below it.
    grid->SetMinSize(wxSize(-1, FromDIP(48)));

    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    bar->Add(filterBox, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    bar->Add(filterColumn, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    bar->Add(state, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    bar->Add(stopButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(bar, 0, wxEXPAND);
    column->Add(grid, 3, wxEXPAND);
    SetSizer(column);

    typingTimer.SetOwner(this);
    progressTimer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent& event) {
        if (event.GetTimer().GetId() == typingTimer.GetId())
            ApplyFilter();
        else
            ShowState();
    });
    filterBox->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { typingTimer.StartOnce(typingMilliseconds); });
    filterBox->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { ApplyFilter(); });
    filterColumn->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ApplyFilter(); });
    stopButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StopWork(); });
    grid->Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &ResultGridPane::OnLabelClick, this);
    grid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &ResultGridPane::OnCellRightClick, this);
    grid->Bind(wxEVT_KEY_DOWN, &ResultGridPane::OnGridKey, this);
    Bind(wxEVT_MENU, &ResultGridPane::OnCopyCommand, this, ID_GRID_COPY, ID_GRID_COPY_MARKDOWN);
    // Escape belongs to the frame (Exit) except while a cell of rows that
    // can be edited is being edited: a hook that is there and skips would
    // keep it from the frame.
    grid->Bind(wxEVT_GRID_EDITOR_SHOWN, [this](wxGridEvent& event) {
        if (Editable() && !escapeHooked) {
            Bind(wxEVT_CHAR_HOOK, &ResultGridPane::OnCharHook, this);
            escapeHooked = true;
        }
        event.Skip();
    });
    grid->Bind(wxEVT_GRID_EDITOR_HIDDEN, [this](wxGridEvent& event) {
        if (escapeHooked) {
            Unbind(wxEVT_CHAR_HOOK, &ResultGridPane::OnCharHook, this);
            escapeHooked = false;
        }
        event.Skip();
    });
    grid->Bind(wxEVT_GRID_CELL_CHANGING, &ResultGridPane::OnCellChanging, this);
    BindSelectionKeys(grid);
}

ResultGridPane::~ResultGridPane()
{
    // A value still in the editor is kept in the edits, which outlive the
    // pane; their owner may be gone already and is not told.
    if (editTable)
        editTable->OnEdited({});
    if (grid->IsCellEditControlShown())
        grid->DisableCellEditControl();
}

ResultGridTable* ResultGridPane::Table() const
{
    // While editing, the grid shows the edits' table; this one keeps the order.
    return readTable ? readTable.get() : dynamic_cast<ResultGridTable*>(grid->GetTable());
}

int ResultGridPane::RowOfGridRow(int gridRow) const
{
    // While editing: the edits' row (added rows follow the read ones).
    return editTable ? editTable->EditRow(gridRow) : Table()->PageRow(gridRow);
}

void ResultGridPane::SetShownOrder(std::shared_ptr<const RowOrder> order, int sortMark, bool ascending)
{
    // The selection stays on the rows it was on, not on their places.
    const auto rowOf = [this](int gridRow) { return RowOfGridRow(gridRow); };
    const auto& shown = Table()->Order();
    const bool everyRow = !shown || (page && static_cast<int>(shown->size()) == page->rows);
    const HeldSelection held = HeldSelection::Take(grid, rowOf, everyRow);
    // Not left for the grid to move about while the rows change under it.
    grid->ClearSelection();
    Table()->SetOrder(order);
    Table()->SetSortMark(sortMark, ascending);
    if (editTable) {
        editTable->SetOrder(order);
        editTable->SetSortMark(sortMark, ascending);
    }
    held.PutBack(grid, rowOf);
}

void ResultGridPane::ClickColumnLabel(int col)
{
    if (!page || col < 0 || col >= page->cols)
        return;
    // Compared with the wanted sort, not the shown one: a second click while the first sort is
    // still running already asks for descending.
    if (col != sortColumn) {
        sortColumn = col;
        descending = false;
    } else if (!descending) {
        descending = true;
    } else {
        sortColumn = -1;
        descending = false;
    }
    // Chooses only the word in the bar; the request carries both the sort and the filter in either
    // case.
    sorting = true;
    Apply();
}

void ResultGridPane::ApplyFilter()
{
    // A wait still pending from typing would start the same filter a second time.
    typingTimer.Stop();
    sorting = false;
    Apply();
}

void ResultGridPane::Apply()
{
    RowOrderRequest request;
    request.sortColumn = sortColumn;
    request.descending = descending;
    const wxString typed = filterBox->GetValue();
    if (!typed.empty()) {
        const wxScopedCharBuffer bytes = page && page->conv ? typed.mb_str(*page->conv) : typed.utf8_str();
        request.filter.assign(bytes.data(), bytes.length());
        // Text the encoding cannot hold is in no value.
        if (request.filter.empty())
            request.filter.assign(1, '\0');
    }
    request.filterColumn = filterColumn->GetSelection() - 1;
    // A column whose collation's order the program cannot follow is not
    // sorted: the bar says why instead of showing an order the server would
    // not give.
    sortNotice.clear();
    if (page && request.sortColumn >= 0) {
        std::string notice;
        SortFacts(*page, request.sortColumn, &notice);
        sortNotice = wxString::FromUTF8(notice);
        if (!sortNotice.empty()) {
            request.sortColumn = sortColumn = -1;
            request.descending = descending = false;
        }
    }
    if (request.sortColumn < 0 && request.filter.empty()) {
        task.Stop();
        working = false;
        SetShownOrder(nullptr, -1, true);
        grid->UnsetSortingColumn();
        ShowState();
        return;
    }
    working = true;
    task.Start(*page, request, [this, request](std::shared_ptr<const RowOrder> order) {
        working = false;
        progressTimer.Stop();
        if (order) {
            if (request.sortColumn >= 0)
                grid->SetSortingColumn(request.sortColumn, !request.descending);
            else
                grid->UnsetSortingColumn();
            SetShownOrder(order, request.sortColumn, !request.descending);
        }
        ShowState();
    });
    progressTimer.Start(progressMilliseconds);
    ShowState();
}

void ResultGridPane::StopWork()
{
    task.Stop();
    working = false;
    progressTimer.Stop();
    // What is shown stays; the bar shows what it is.
    sortColumn = grid->GetSortingColumn() == wxNOT_FOUND ? -1 : grid->GetSortingColumn();
    // Sorted by column 1, then column 3 clicked and stopped: the wanted sort is column 1 again, so
    // the next click on column 1 gives descending. This relies on Apply keeping the grid's own
    // sorting column in step with the order shown.
    descending = sortColumn >= 0 && !grid->IsSortOrderAscending();
    ShowState();
}

void ResultGridPane::ShowState()
{
    const bool running = working && task.Running();
    wxString text;
    if (running) {
        text = wxString::Format(sorting ? "Sorting... %d%%" : "Filtering... %d%%", task.Progress() / 10);
    } else if (const auto& order = Table()->Order(); order && !filterBox->GetValue().empty()) {
        text = wxString::Format("%zu of %d rows", order->size(), page ? page->rows : 0);
    }
    if (!running && !sortNotice.empty())
        text = text.empty() ? sortNotice : sortNotice + "  " + text;
    if (state->GetLabel() != text)
        state->SetLabel(text);
    if (stopButton->IsShown() != running) {
        stopButton->Show(running);
        Layout();
    }
}

void ResultGridPane::OnLabelClick(wxGridEvent& event)
{
    // Column labels have row -1. Clicks on row labels and the corner are passed on to the grid.
    if (event.GetRow() < 0 && event.GetCol() >= 0)
        ClickColumnLabel(event.GetCol());
    else
        event.Skip();
}

void ResultGridPane::OnCellRightClick(wxGridEvent& event)
{
    const int row = event.GetRow();
    const int col = event.GetCol();
    if (!grid->IsInSelection(row, col))
        grid->SetGridCursor(row, col);
    wxMenu menu;
    menu.Append(ID_GRID_COPY, "Copy\tCtrl+C");
    auto* copyAs = new wxMenu;
    copyAs->Append(ID_GRID_COPY_CSV, "CSV");
    copyAs->Append(ID_GRID_COPY_JSON, "JSON");
    copyAs->Append(ID_GRID_COPY_SQL, "SQL INSERT");
    copyAs->Append(ID_GRID_COPY_MARKDOWN, "Markdown table");
    menu.AppendSubMenu(copyAs, "Copy as");
    menu.AppendSeparator();
    AppendKeyItems(&menu);
    PopupMenu(&menu);
}

void ResultGridPane::OnGridKey(wxKeyEvent& event)
{
    if (EditKey(event))
        return;
    if (event.GetModifiers() == wxMOD_CONTROL && (event.GetKeyCode() == 'C' || event.GetKeyCode() == WXK_INSERT)) {
        CopySelection(RowFormat::TabSeparated);
        return;
    }
    event.Skip();
}

void ResultGridPane::OnCopyCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_GRID_COPY: CopySelection(RowFormat::TabSeparated); break;
    case ID_GRID_COPY_CSV: CopySelection(RowFormat::Csv); break;
    case ID_GRID_COPY_JSON: CopySelection(RowFormat::Json); break;
    case ID_GRID_COPY_SQL: CopySelection(RowFormat::SqlInsert); break;
    case ID_GRID_COPY_MARKDOWN: CopySelection(RowFormat::Markdown); break;
    }
}

void ResultGridPane::CopySelection(RowFormat format)
{
    const CellBlock block = SelectedBlock(grid);
    // With nothing selected the clipboard keeps what it holds.
    if (block.Empty())
        return;
    CopyToClipboard(BlockText(*Table(), block, format));
}

ResultGridPane::View ResultGridPane::SaveView() const
{
    View view;
    view.sortColumn = sortColumn;
    view.descending = descending;
    view.filter = filterBox->GetValue();
    view.filterColumn = filterColumn->GetSelection() - 1;
    view.order = Table()->Order();
    if (typingTimer.IsRunning())
        view.unfinished = View::Work::Filter;
    else if (working && task.Running())
        view.unfinished = sorting ? View::Work::Sort : View::Work::Filter;
    return view;
}

void ResultGridPane::RestoreView(const View& view)
{
    if (!page)
        return;
    // No text event: the typing timer stays off.
    filterBox->ChangeValue(view.filter);
    const int choice = view.filterColumn + 1;
    filterColumn->SetSelection(choice >= 0 && choice < static_cast<int>(filterColumn->GetCount()) ? choice : 0);
    sortColumn = view.sortColumn >= 0 && view.sortColumn < page->cols ? view.sortColumn : -1;
    descending = sortColumn >= 0 && view.descending;
    if (view.unfinished != View::Work::None) {
        // Worked out again; the rows show in the server's order meanwhile.
        sorting = view.unfinished == View::Work::Sort;
        Apply();
        return;
    }
    if (sortColumn >= 0)
        grid->SetSortingColumn(sortColumn, !descending);
    else
        grid->UnsetSortingColumn();
    SetShownOrder(view.order, sortColumn, !descending);
    ShowState();
}

void ResultGridPane::AttachEdits(ResultEdits* owner, std::size_t index)
{
    editOwner = owner;
    editIndex = index;
    editState = owner ? owner->SharedRowSet(index) : nullptr;
    ShowEdits();
}

bool ResultGridPane::Editable() const
{
    return editTable && editState && editState->Editable();
}

void ResultGridPane::StartEditing(const std::shared_ptr<const RowOrder>& order)
{
    // An editor the old table opened goes first.
    if (grid->IsCellEditControlShown())
        grid->DisableCellEditControl();
    // The grid shows the edits' table from now on; a table of its own keeps
    // the sort and filter for copying.
    page = editState->page;
    auto kept = std::make_unique<ResultGridTable>();
    kept->SetData(page);
    kept->SetOrder(order);
    std::vector<bool> binary;
    for (const EditColumn& column : editState->eligibility.target.columns)
        binary.push_back(column.binary);
    editTable = new DataGridTable;
    editTable->SetData(page, binary, editState->eligibility.writable, &editState->edits);
    editTable->SetOrder(order);
    editTable->SetSortMark(sortColumn, !descending);
    editTable->OnEdited([this] {
        refused.clear();
        if (editState)
            editState->note.clear();
        if (editOwner)
            editOwner->Changed(editIndex);
    });
    // A new table resets the column widths: keep those the rows were sized to.
    std::vector<int> widths;
    for (int col = 0; col < grid->GetNumberCols(); ++col)
        widths.push_back(grid->GetColSize(col));
    // The kept table is in place before the grid shows the edits' table, so
    // that Table() never takes the edits' table for a read one.
    kept->SetSortMark(sortColumn, !descending);
    readTable = std::move(kept);
    grid->SetTable(editTable, true, wxGrid::wxGridSelectCells);
    for (int col = 0; col < grid->GetNumberCols() && col < static_cast<int>(widths.size()); ++col)
        grid->SetColSize(col, widths[static_cast<std::size_t>(col)]);
    // Room for the row marks ("12 DEL", "NEW").
    grid->SetRowLabelSize(FromDIP(64));
    ColourResultGrid(grid);
}

void ResultGridPane::RowsReplaced()
{
    if (!editState || !editTable)
        return;
    // The rows are others now: a sort or filter of the old ones no longer fits.
    task.Stop();
    working = false;
    progressTimer.Stop();
    sortColumn = -1;
    descending = false;
    filterBox->ChangeValue(wxString());
    grid->UnsetSortingColumn();
    StartEditing(nullptr);
    ShowState();
}

void ResultGridPane::ShowReadOnlyReason()
{
    const std::string& bytes = editState->eligibility.reason;
    const wxMBConv& conv = page && page->conv ? *page->conv : ActiveConv();
    wxString reason(bytes.data(), conv, bytes.size());
    if (reason.empty())
        reason = wxString::FromUTF8(bytes.data(), bytes.size());
    if (editState->Detached())
        reason = connectionClosedText;
    if (!reasonLine) {
        // Made when first needed: most panes of a long run never show one.
        reasonLine = new wxStaticText(this, wxID_ANY, reason, wxDefaultPosition, wxDefaultSize, 0, "readonlyreason");
        GetSizer()->Insert(1, reasonLine, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
        Layout();
    } else if (reasonLine->GetLabel() != reason) {
        reasonLine->SetLabel(reason);
    }
}

void ResultGridPane::MakeEditWidgets()
{
    editNote = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE,
                                "editnote");
    applyButton = new wxButton(this, wxID_ANY, "Apply", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                               wxDefaultValidator, "applyedits");
    applyButton->SetToolTip("Send the pending statements in one transaction (Ctrl+Enter)");
    discardButton = new wxButton(this, wxID_ANY, "Discard", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                 wxDefaultValidator, "discardedits");
    discardButton->SetToolTip("Drop every pending change");
    pendingPane = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP, wxDefaultValidator, "pending");
    // It shares the slot with the grid, however small the slot.
    pendingPane->SetMinSize(wxSize(-1, FromDIP(24)));
    pendingPane->Hide();
    auto* editBar = new wxBoxSizer(wxHORIZONTAL);
    editBar->Add(editNote, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    editBar->Add(applyButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    editBar->Add(discardButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    GetSizer()->Add(editBar, 0, wxEXPAND);
    GetSizer()->Add(pendingPane, 1, wxEXPAND);
    applyButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ApplyEdits(); });
    discardButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DiscardEdits(); });
}

void ResultGridPane::ShowEdits()
{
    if (!editState || !editState->decided)
        return;
    if (!editState->Editable()) {
        ShowReadOnlyReason();
        if (editTable) {
            // Rows being edited when their connection went: they stay to be
            // read, and nothing more is sent.
            grid->EnableEditing(false);
            applyButton->Enable(false);
            discardButton->Enable(false);
        }
        return;
    }
    bool relayout = false;
    if (!editTable) {
        StartEditing(Table()->Order());
        MakeEditWidgets();
        relayout = true;
    }
    const std::vector<EditStatement> statements = editState->Statements();
    wxString note;
    if (!refused.empty())
        note = refused;
    else if (!editState->note.empty())
        note = editState->note;
    else if (statements.empty())
        note = "Pending changes: none";
    else
        note = wxString::Format("Pending changes: %zu %s", statements.size(),
                                wxPLURAL("statement", "statements", statements.size()));
    if (refused.empty() && editState->note.empty() && editState->inTransaction)
        note += " - a transaction is open on this connection: Apply runs inside it and does not commit";
    editNote->SetLabel(note);
    noteIsError = !refused.empty() || editState->noteIsError;
    ColourNote(editNote, noteIsError);
    editNote->SetToolTip(note);
    const bool pending = !statements.empty();
    if (pendingPane->IsShown() != pending) {
        pendingPane->Show(pending);
        relayout = true;
    }
    const wxMBConv& conv = page && page->conv ? *page->conv : ActiveConv();
    const wxString text = PendingStatementsText(statements, conv);
    if (pendingPane->GetValue() != text)
        pendingPane->ChangeValue(text);
    applyButton->Enable(pending && !editState->Applying());
    discardButton->Enable(!editState->edits.Empty() && !editState->Applying());
    grid->EnableEditing(!editState->Applying());
    editTable->SyncRows();
    grid->ForceRefresh();
    if (relayout)
        Layout();
}

void ResultGridPane::ApplyColours()
{
    ColourResultGrid(grid);
    if (editNote)
        ColourNote(editNote, noteIsError);
}

void ResultGridPane::ShowEditRow(int editRow)
{
    if (!editTable)
        return;
    const int row = editTable->GridRow(editRow);
    if (row < 0 || row >= grid->GetNumberRows())
        return;
    grid->SetGridCursor(row, 0);
    grid->MakeCellVisible(row, 0);
    grid->SelectRow(row);
}

void ResultGridPane::ApplyEdits()
{
    if (!Editable() || !editOwner)
        return;
    if (grid->IsCellEditControlShown())
        grid->SaveEditControlValue();
    refused.clear();
    editOwner->Apply(editIndex);
}

void ResultGridPane::DiscardEdits()
{
    if (!Editable() || editState->Applying() || editState->edits.Empty())
        return;
    if (grid->IsCellEditControlShown())
        grid->DisableCellEditControl();
    editState->edits.Reset(editState->page->rows);
    editState->note.clear();
    refused.clear();
    editOwner->Changed(editIndex);
}

void ResultGridPane::UndoEdit()
{
    if (!Editable() || editState->Applying() || grid->IsCellEditControlShown())
        return;
    if (editState->edits.Undo()) {
        editState->note.clear();
        refused.clear();
        editOwner->Changed(editIndex);
    }
}

void ResultGridPane::SetNullInSelection()
{
    if (!Editable() || editState->Applying())
        return;
    if (grid->IsCellEditControlShown())
        grid->DisableCellEditControl();
    for (const auto& [gridRow, col] : SelectedGridCells(grid)) {
        const int row = editTable->EditRow(gridRow);
        if (row >= 0 && editTable->Writable(col))
            editState->edits.SetCell(row, col, CellValue::Null(), editTable->ReadValue(row, col));
    }
    editState->note.clear();
    refused.clear();
    editOwner->Changed(editIndex);
}

void ResultGridPane::AddRow()
{
    if (!Editable() || editState->Applying())
        return;
    if (grid->IsCellEditControlShown())
        grid->SaveEditControlValue();
    const int row = editState->edits.AddRow();
    editState->note.clear();
    refused.clear();
    editOwner->Changed(editIndex);
    const int shown = editTable->GridRow(row);
    if (shown >= 0) {
        grid->SetGridCursor(shown, 0);
        grid->MakeCellVisible(shown, 0);
    }
}

void ResultGridPane::DeleteSelectedRows()
{
    if (!Editable() || editState->Applying())
        return;
    std::vector<int> rows;
    for (int gridRow : SelectedGridRows(grid))
        if (const int row = editTable->EditRow(gridRow); row >= 0)
            rows.push_back(row);
    editState->edits.MarkDeleted(rows);
    editState->note.clear();
    refused.clear();
    editOwner->Changed(editIndex);
}

bool ResultGridPane::EditKey(wxKeyEvent& event)
{
    if (!Editable())
        return false;
    switch (EditKeyOf(event)) {
    case EditKeyCommand::Undo: UndoEdit(); return true;
    case EditKeyCommand::SetNull: SetNullInSelection(); return true;
    case EditKeyCommand::Apply: ApplyEdits(); return true;
    case EditKeyCommand::AddRow: AddRow(); return true;
    case EditKeyCommand::DeleteRows: DeleteSelectedRows(); return true;
    case EditKeyCommand::PickValue: AskForValuePicker(this); return true;
    case EditKeyCommand::None: break;
    }
    return false;
}

void ResultGridPane::OnCharHook(wxKeyEvent& event)
{
    // Escape cancels the cell being edited; the frame would take it for Exit.
    if (event.GetKeyCode() == WXK_ESCAPE && CancelCellEdit(grid))
        return;
    event.Skip();
}

void ResultGridPane::OnCellChanging(wxGridEvent& event)
{
    if (!editTable) {
        event.Skip();
        return;
    }
    CellValue value;
    wxString why;
    if (!editTable->ValueFromText(event.GetCol(), event.GetString(), &value, &why)) {
        refused = "The value is not taken: " + why;
        ShowEdits();
        event.Veto();
        return;
    }
    event.Skip();
}
