#include "results/result_notebook.h"

#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "editor/edit.h"
#include "results/result_grid_pane.h"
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
    SetMessageColour(messageCtrl, wxColour("Black"));
}

void ResultNotebook::RemoveGrids()
{
    for (wxGrid* grid : grids) {
        wxWindow* pane = grid->GetParent();
        gridManager.DetachPane(pane);
        pane->Destroy();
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
    // The grid sits under its filter bar.
    auto* pane = new ResultGridPane(resultPanel, page);
    grids.push_back(pane->Grid());
    gridManager.AddPane(pane, wxAuiPaneInfo().Centre().Position(position).CaptionVisible(false));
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
    SetMessageColour(messageCtrl, wxColour("Black"));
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
        SetMessageColour(messageCtrl, *wxRED);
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
