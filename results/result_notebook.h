#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <wx/aui/auibook.h>

#include "results/grid_stack.h"
#include "results/result_page.h"

class Edit;
class PlanPage;
class ResultEdits;
class wxGrid;
class wxTextCtrl;

// The notebook's own pages, by what they show.
enum class ResultPageName { Result, Message, Text, Plan };

// The "output" pane: page 0 "Result" (a scrolled stack of the last grid run's
// grids, made as they come into view), page 1 "Message", page 2 "Text",
// page 3 "Plan" (the picture of the last plan explained).
class ResultNotebook : public wxAuiNotebook {
public:
    ResultNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~ResultNotebook() override;

    // Selecting a page does not take the focus from a window outside the
    // notebook: results arrive while the user types on.
    int SetSelection(size_t page) override;

    // A run's results as they arrive: BeginGridRun (or BeginTextRun), then for
    // each row set AddRowSet, RowsArrived as it grows and EndRowSet (which
    // shows its message), for any other result AddStatus; EndRun. A text run
    // keeps the grids and pages of the last grid run.
    void BeginGridRun();
    void BeginTextRun();
    void AddRowSet(const std::shared_ptr<const ResultPage>& page, bool asText);
    void RowsArrived(const ResultPage* page);
    void EndRowSet(const ResultPage& page, bool asText);
    void AddStatus(const std::shared_ptr<const ResultPage>& page, bool asText);
    void EndRun(int rowSetCount);

    // The name of the tab the pages belong to, which the query log's
    // entries of its runs carry ("" for none).
    void SetLogName(const wxString& name) { logName = name; }
    const wxString& LogName() const { return logName; }

    Edit* GetTextCtrl() const { return textCtrl; }
    PlanPage* GetPlanPage() const { return planPage; }

    // Selects one of the notebook's own pages, wherever the data pages put it.
    void ShowPage(ResultPageName page);

    // The Message page: the only writers of its text. A message is in the
    // page's text colour, an error in the palette's red; each keeps its
    // colour through appearance changes, and an error colours only itself.
    void ClearMessage();
    void AppendMessage(const wxString& text);
    void AppendError(const wxString& text);
    // Takes the palette in use (CurrentPalette) for the grids, the Message
    // page with its text so far, and the Text page.
    void ApplyColours();
    // The pages of the last grid run; the copy shares the (immutable) pages.
    ResultPageArray GetPages() const { return pages; }
    // The grids made now (those in and near the view), in row-set order.
    std::vector<wxGrid*> GetGrids() const { return gridStack->Grids(); }
    // Every row set of the last grid run has a place there.
    GridStack* GetGridStack() const { return gridStack; }
    // The edits of the last grid run's row sets.
    ResultEdits* GetResultEdits() const { return resultEdits.get(); }

    // Row sets above this many rows keep the default cell sizes.
    static constexpr int autoSizeRowLimit = GridStack::autoSizeRowLimit;

private:
    void ShowMessage(const ResultPage& page, bool asText);
    void SetMessageStyle(bool error);

    ResultPageArray pages;
    wxString logName;
    GridStack* gridStack = nullptr;
    std::unique_ptr<ResultEdits> resultEdits;
    wxTextCtrl* messageCtrl = nullptr;
    Edit* textCtrl = nullptr;
    PlanPage* planPage = nullptr;
    // The Message page's error texts, as [start, end) positions in order.
    std::vector<std::pair<long, long>> errorSpans;
    bool errorStyle = false;     // the page's default style is the error colour
    bool runHadError = false;    // a run's messages after its error page are red too
};

// A result grid in the palette in use.
void ColourResultGrid(wxGrid* grid);
