#include "results/result_notebook.h"

#include <algorithm>

#include <wx/aui/framemanager.h>
#include <wx/aui/dockart.h>
#include <wx/aui/tabart.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "editor/edit.h"
#include "editor/palette.h"
#include "results/plan_view.h"
#include "results/result_grid_table.h"

void SetMessageColour(wxTextCtrl* messageCtrl, const wxColour& colour)
{
    messageCtrl->SetDefaultStyle(wxTextAttr(colour));
}

ResultNotebook::ResultNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxAuiNotebook(parent, id, position, size, wxAUI_NB_TAB_SPLIT),
      gridManager(nullptr, wxAUI_MGR_DEFAULT)
{
    resultPanel = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel");
    AddPage(resultPanel, "Result", false);
    messageCtrl = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_RICH, wxDefaultValidator, "text");
    AddPage(messageCtrl, "Message", false);
    textCtrl = new Edit(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxSUNKEN_BORDER, true);
    AddPage(textCtrl, "Text", false);
    planPage = new PlanPage(this);
    AddPage(planPage, "Plan", false);
    ApplyColours();
}

ResultNotebook::~ResultNotebook()
{
    gridManager.UnInit();
}

int ResultNotebook::SetSelection(size_t page)
{
    // The toolkit's notebook gives the selected page the focus.
    wxWindow* focus = FindFocus();
    const int old = wxAuiNotebook::SetSelection(page);
    if (focus && FindFocus() != focus && !IsDescendant(focus))
        focus->SetFocus();
    return old;
}

void ResultNotebook::ClearMessage()
{
    messageCtrl->Clear();
    errorStart = -1;
    SetMessageColour(messageCtrl, CurrentPalette().messageText);
}

void ResultNotebook::BeginErrorText()
{
    if (errorStart < 0)
        errorStart = messageCtrl->GetLastPosition();
    SetMessageColour(messageCtrl, CurrentPalette().messageError);
}

void ResultNotebook::ApplyColours()
{
    const Palette& palette = CurrentPalette();
    resultPanel->SetBackgroundColour(palette.gridBackground);
    resultPanel->Refresh();
    for (wxGrid* grid : grids)
        ColourGrid(grid);

    // The text already there takes the new colours too: plain up to the first
    // error, red from there on.
    messageCtrl->SetBackgroundColour(palette.messageBackground);
    messageCtrl->SetForegroundColour(palette.messageText);
    const long end = messageCtrl->GetLastPosition();
    const long plainEnd = errorStart < 0 ? end : std::min<long>(errorStart, end);
    if (plainEnd > 0)
        messageCtrl->SetStyle(0, plainEnd, wxTextAttr(palette.messageText, palette.messageBackground));
    if (plainEnd < end)
        messageCtrl->SetStyle(plainEnd, end, wxTextAttr(palette.messageError, palette.messageBackground));
    SetMessageColour(messageCtrl, errorStart < 0 ? palette.messageText : palette.messageError);
    messageCtrl->Refresh();

    textCtrl->ApplyColours();
    planPage->View()->ApplyColours();
    GetArtProvider()->UpdateColoursFromSystem();
    if (gridManager.GetManagedWindow()) {
        gridManager.GetArtProvider()->UpdateColoursFromSystem();
        gridManager.Update();
    }
    Refresh();
}

void ResultNotebook::ColourGrid(wxGrid* grid)
{
    const Palette& palette = CurrentPalette();
    grid->SetDefaultCellBackgroundColour(palette.gridBackground);
    grid->SetDefaultCellTextColour(palette.gridText);
    grid->SetGridLineColour(palette.gridLines);
    grid->SetLabelBackgroundColour(palette.gridLabelBackground);
    grid->SetLabelTextColour(palette.gridLabelText);
    grid->SetBackgroundColour(palette.gridBackground);
    grid->ForceRefresh();
}

void ResultNotebook::RemoveGrids()
{
    for (wxGrid* grid : grids) {
        gridManager.DetachPane(grid);
        grid->Destroy();
    }
    grids.clear();
    // Anything else left on the panel goes too, except the manager's own
    // top-level helpers (its docking hint frame is a child of the managed
    // window, and destroying it would leave the manager a dangling pointer).
    const wxWindowList children = resultPanel->GetChildren();
    for (wxWindow* child : children)
        if (!child->IsTopLevel())
            child->Destroy();
}

void ResultNotebook::AddGrid(const std::shared_ptr<const ResultPage>& page, int position)
{
    auto* table = new ResultGridTable;
    table->SetData(page);
    auto* grid = new wxGrid(resultPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid");
    grid->SetRowLabelSize(25);
    grid->SetColLabelSize(25);
    grid->SetTable(table, true, wxGrid::wxGridSelectCells);
    ColourGrid(grid);
    grids.push_back(grid);
    gridManager.AddPane(grid, wxAuiPaneInfo().Centre().Position(position).CaptionVisible(false));
}

wxGrid* ResultNotebook::GridOf(const ResultPage* page) const
{
    for (wxGrid* grid : grids)
        if (auto* table = dynamic_cast<ResultGridTable*>(grid->GetTable()); table && table->Page() == page)
            return grid;
    return nullptr;
}

void ResultNotebook::BeginGridRun()
{
    if (!gridManager.GetManagedWindow())
        gridManager.SetManagedWindow(resultPanel);
    pages.clear();
    RemoveGrids();
    gridManager.Update();
    messageCtrl->SetValue(wxString());
    errorStart = -1;
    SetMessageColour(messageCtrl, CurrentPalette().messageText);
}

void ResultNotebook::BeginTextRun()
{
    ClearMessage();
    textCtrl->ClearAll();
}

void ResultNotebook::AddRowSet(const std::shared_ptr<const ResultPage>& page, bool asText)
{
    if (asText) {
        SetSelection(2);
        return;
    }
    pages.push_back(page);
    AddGrid(page, static_cast<int>(grids.size()));
    SetSelection(0);
    gridManager.Update();
}

void ResultNotebook::RowsArrived(const ResultPage* page)
{
    if (wxGrid* grid = GridOf(page))
        static_cast<ResultGridTable*>(grid->GetTable())->SyncRows();
}

void ResultNotebook::EndRowSet(const ResultPage& page, bool asText)
{
    if (wxGrid* grid = asText ? nullptr : GridOf(&page)) {
        static_cast<ResultGridTable*>(grid->GetTable())->SyncRows();
        // Auto-sizing measures every cell (about 160 microseconds a row of ten
        // columns), so big results keep the default sizes.
        if (page.rows <= autoSizeRowLimit)
            grid->AutoSize();
        gridManager.Update();
    }
    ShowMessage(page, asText);
}

void ResultNotebook::AddStatus(const std::shared_ptr<const ResultPage>& page, bool asText)
{
    if (!asText)
        pages.push_back(page);
    ShowMessage(*page, asText);
}

void ResultNotebook::ShowMessage(const ResultPage& page, bool asText)
{
    if (page.kind == ResultRowSet)
        SetSelection(asText ? 2 : 0);
    if (page.kind == ResultError) {
        // Stays red for every message after the first error.
        BeginErrorText();
        SetSelection(1);
    }
    messageCtrl->AppendText(page.message);
}

void ResultNotebook::EndRun(int rowSetCount)
{
    if (rowSetCount == 0)
        SetSelection(1);
}

void ResultNotebook::ShowResults(const ResultPageArray& runPages, int rowSetCount)
{
    BeginGridRun();
    for (const auto& page : runPages) {
        if (page->kind == ResultRowSet) {
            AddRowSet(page, false);
            EndRowSet(*page, false);
        } else {
            AddStatus(page, false);
        }
    }
    EndRun(rowSetCount);
}
