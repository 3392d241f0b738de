#include "results/result_grid_pane.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/window_ids.h"
#include "results/grid_copy.h"
#include "results/result_grid_table.h"

namespace {

// Typing waits this long before the rows are filtered.
constexpr int typingMilliseconds = 250;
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

    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    bar->Add(filterBox, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    bar->Add(filterColumn, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    bar->Add(state, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    bar->Add(stopButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(bar, 0, wxEXPAND);
    column->Add(grid, 1, wxEXPAND);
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
}

ResultGridTable* ResultGridPane::Table() const
{
    return static_cast<ResultGridTable*>(grid->GetTable());
}

void ResultGridPane::ClickColumnLabel(int col)
{
    if (!page || col < 0 || col >= page->cols)
        return;
    if (col != sortColumn) {
        sortColumn = col;
        descending = false;
    } else if (!descending) {
        descending = true;
    } else {
        sortColumn = -1;
        descending = false;
    }
    sorting = true;
    Apply();
}

void ResultGridPane::ApplyFilter()
{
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
    if (request.sortColumn < 0 && request.filter.empty()) {
        task.Stop();
        working = false;
        Table()->SetOrder(nullptr);
        Table()->SetSortMark(-1, true);
        grid->UnsetSortingColumn();
        ShowState();
        return;
    }
    working = true;
    task.Start(*page, request, [this, request](std::shared_ptr<const RowOrder> order) {
        working = false;
        progressTimer.Stop();
        if (order) {
            Table()->SetOrder(order);
            if (request.sortColumn >= 0)
                grid->SetSortingColumn(request.sortColumn, !request.descending);
            else
                grid->UnsetSortingColumn();
            Table()->SetSortMark(request.sortColumn, !request.descending);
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
    if (state->GetLabel() != text)
        state->SetLabel(text);
    if (stopButton->IsShown() != running) {
        stopButton->Show(running);
        Layout();
    }
}

void ResultGridPane::OnLabelClick(wxGridEvent& event)
{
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
    PopupMenu(&menu);
}

void ResultGridPane::OnGridKey(wxKeyEvent& event)
{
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
    Table()->SetOrder(view.order);
    if (sortColumn >= 0)
        grid->SetSortingColumn(sortColumn, !descending);
    else
        grid->UnsetSortingColumn();
    Table()->SetSortMark(sortColumn, !descending);
    ShowState();
}
