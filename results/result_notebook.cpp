#include "results/result_notebook.h"

#include <algorithm>

#include <wx/aui/tabart.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "editor/edit.h"
#include "results/data_grid_table.h"
#include "results/plan_view.h"
#include "results/result_edits.h"
#include "results/result_grid_pane.h"
#include "results/table_data_view.h"
#include "ui/notebook_colours.h"
#include "ui/palette.h"

ResultNotebook::ResultNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxAuiNotebook(parent, id, position, size, wxAUI_NB_TAB_SPLIT)
{
    gridStack = new GridStack(this);
    AddPage(gridStack, "Result", false);
    resultEdits = std::make_unique<ResultEdits>(gridStack);
    gridStack->OnPaneMade([this](ResultGridPane* pane, std::size_t index) {
        pane->AttachEdits(resultEdits.get(), index);
    });
    // After an Apply the run's pages hold the rows as the server stored them.
    resultEdits->OnPageReplaced([this](const ResultPage* old, std::shared_ptr<const ResultPage> now) {
        for (auto& page : pages)
            if (page.get() == old)
                page = now;
    });
    messageCtrl = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_RICH, wxDefaultValidator, "text");
    AddPage(messageCtrl, "Message", false);
    textCtrl = new Edit(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxSUNKEN_BORDER, true);
    AddPage(textCtrl, "Text", false);
    planPage = new PlanPage(this);
    AddPage(planPage, "Plan", false);
    ApplyColours();
}

ResultNotebook::~ResultNotebook() = default;

int ResultNotebook::SetSelection(size_t page)
{
    // Every row set of a run selects its page again: already there, nothing
    // is done (selecting again costs the toolkit some 0.4 ms).
    if (GetSelection() == static_cast<int>(page))
        return GetSelection();
    // The toolkit's notebook gives the selected page the focus.
    wxWindow* focus = FindFocus();
    const int old = wxAuiNotebook::SetSelection(page);
    // Focus goes back only to a window outside the notebook, such as an editor being typed in. If
    // it was inside, the newly selected page may keep it.
    if (focus && FindFocus() != focus && !IsDescendant(focus))
        focus->SetFocus();
    return old;
}

void ResultNotebook::ShowPage(ResultPageName page)
{
    wxWindow* window = gridStack;
    switch (page) {
    case ResultPageName::Result: window = gridStack; break;
    case ResultPageName::Message: window = messageCtrl; break;
    case ResultPageName::Text: window = textCtrl; break;
    case ResultPageName::Plan: window = planPage; break;
    }
    const int index = GetPageIndex(window);
    if (index != wxNOT_FOUND)
        SetSelection(static_cast<size_t>(index));
}

void ResultNotebook::SetMessageStyle(bool error)
{
    const Palette& palette = CurrentPalette();
    messageCtrl->SetDefaultStyle(wxTextAttr(error ? palette.messageError : palette.messageText));
    errorStyle = error;
}

void ResultNotebook::ClearMessage()
{
    messageCtrl->Clear();
    errorSpans.clear();
    runHadError = false;
    SetMessageStyle(false);
}

void ResultNotebook::AppendMessage(const wxString& text)
{
    if (errorStyle)
        SetMessageStyle(false);
    messageCtrl->AppendText(text);
}

void ResultNotebook::AppendError(const wxString& text)
{
    if (!errorStyle)
        SetMessageStyle(true);
    const long start = messageCtrl->GetLastPosition();
    messageCtrl->AppendText(text);
    const long end = messageCtrl->GetLastPosition();
    if (!errorSpans.empty() && errorSpans.back().second == start)
        errorSpans.back().second = end;
    else if (end > start)
        errorSpans.emplace_back(start, end);
}

void ResultNotebook::ApplyColours()
{
    const Palette& palette = CurrentPalette();
    gridStack->SetBackgroundColour(palette.gridBackground);
    gridStack->Refresh();
    for (wxGrid* grid : gridStack->Grids()) {
        if (auto* pane = dynamic_cast<ResultGridPane*>(grid->GetParent()))
            pane->ApplyColours();
        else
            ColourResultGrid(grid);
    }
    // The tables' data pages.
    for (size_t i = 0; i < GetPageCount(); ++i)
        if (auto* view = dynamic_cast<TableDataView*>(GetPage(i)))
            view->ApplyColours();

    // The text already there takes the new colours too: the messages in the
    // text colour, each error in red.
    messageCtrl->SetBackgroundColour(palette.messageBackground);
    messageCtrl->SetForegroundColour(palette.messageText);
    const long end = messageCtrl->GetLastPosition();
    if (end > 0)
        messageCtrl->SetStyle(0, end, wxTextAttr(palette.messageText, palette.messageBackground));
    for (const auto& [spanStart, spanEnd] : errorSpans)
        if (spanStart < std::min(spanEnd, end))
            messageCtrl->SetStyle(spanStart, std::min(spanEnd, end),
                                  wxTextAttr(palette.messageError, palette.messageBackground));
    SetMessageStyle(errorStyle);
    messageCtrl->Refresh();

    textCtrl->ApplyColours();
    planPage->View()->ApplyColours();
    ColourNotebookTabs(this);
    Refresh();
}

namespace {

// Writes a label in the grid's label colour and font.
void DrawGridLabel(const wxGrid& grid, wxDC& dc, const wxString& value, const wxRect& rect, int horizontal,
                   int vertical, int orientation)
{
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(grid.GetLabelTextColour());
    dc.SetFont(grid.GetLabelFont());
    grid.DrawTextRectangle(dc, value, rect, horizontal, vertical, orientation);
}

struct ColumnLabel : wxGridColumnHeaderRendererDefault {
    void DrawLabel(const wxGrid& grid, wxDC& dc, const wxString& value, const wxRect& rect, int horizontal,
                   int vertical, int orientation) const override
    {
        DrawGridLabel(grid, dc, value, rect, horizontal, vertical, orientation);
    }
};

struct RowLabel : wxGridRowHeaderRendererDefault {
    void DrawLabel(const wxGrid& grid, wxDC& dc, const wxString& value, const wxRect& rect, int horizontal,
                   int vertical, int orientation) const override
    {
        DrawGridLabel(grid, dc, value, rect, horizontal, vertical, orientation);
    }
};

// The table's attributes as usual, with the labels' renderers above.
class LabelRenderers : public wxGridCellAttrProvider {
public:
    const wxGridColumnHeaderRenderer& GetColumnHeaderRenderer(int) override { return column; }
    const wxGridRowHeaderRenderer& GetRowHeaderRenderer(int) override { return row; }

private:
    ColumnLabel column;
    RowLabel row;
};

}  // namespace

void ColourResultGrid(wxGrid* grid)
{
    const Palette& palette = CurrentPalette();
    grid->SetDefaultCellBackgroundColour(palette.gridBackground);
    grid->SetDefaultCellTextColour(palette.gridText);
    grid->SetGridLineColour(palette.gridLines);
    grid->SetLabelBackgroundColour(palette.gridLabelBackground);
    grid->SetLabelTextColour(palette.gridLabelText);
    // The toolkit's own label drawing does not always take the label colour
    // under a dark theme (some runs write every label near-black): the
    // labels are written by renderers of ours.
    if (wxGridTableBase* table = grid->GetTable()) {
        if (!dynamic_cast<LabelRenderers*>(table->GetAttrProvider()))
            table->SetAttrProvider(new LabelRenderers);
        // An editable grid's marks.
        if (auto* edits = dynamic_cast<DataGridTable*>(table))
            edits->ApplyColours();
    }
    grid->SetBackgroundColour(palette.gridBackground);
    grid->ForceRefresh();
}

void ResultNotebook::BeginGridRun()
{
    pages.clear();
    gridStack->Clear();
    resultEdits->Clear();
    ClearMessage();
}

// Leaves the grids and pages of the last grid run in place.
void ResultNotebook::BeginTextRun()
{
    ClearMessage();
    textCtrl->ClearAll();
}

void ResultNotebook::AddRowSet(const std::shared_ptr<const ResultPage>& page, bool asText)
{
    if (asText) {
        ShowPage(ResultPageName::Text);
        return;
    }
    pages.push_back(page);
    gridStack->Add(page);
    ShowPage(ResultPageName::Result);
}

void ResultNotebook::RowsArrived(const ResultPage* page)
{
    gridStack->RowsArrived(page);
}

void ResultNotebook::EndRowSet(const ResultPage& page, bool asText)
{
    // In a text run the grid stack was never given this page, so it is not told of its end.
    if (!asText)
        gridStack->Ended(&page);
    ShowMessage(page, asText);
}

void ResultNotebook::AddStatus(const std::shared_ptr<const ResultPage>& page, bool asText)
{
    // A status joins the page list without a grid, so there can be more pages than grids.
    if (!asText)
        pages.push_back(page);
    ShowMessage(*page, asText);
}

void ResultNotebook::ShowMessage(const ResultPage& page, bool asText)
{
    if (page.kind == ResultRowSet)
        ShowPage(asText ? ResultPageName::Text : ResultPageName::Result);
    if (page.kind == ResultError) {
        runHadError = true;
        ShowPage(ResultPageName::Message);
    }
    // A run's messages after its error page are red too.
    if (runHadError)
        AppendError(page.message);
    else
        AppendMessage(page.message);
}

void ResultNotebook::EndRun(int rowSetCount)
{
    if (rowSetCount == 0)
        ShowPage(ResultPageName::Message);
}

