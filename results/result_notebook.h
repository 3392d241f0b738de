#pragma once

#include <vector>

#include <wx/aui/auibook.h>
#include <wx/aui/framemanager.h>

#include "results/result_page.h"

class Edit;
class wxGrid;
class wxTextCtrl;

// The "output" pane: page 0 "Result" (stacked grids of the last grid run),
// page 1 "Message", page 2 "Text".
class ResultNotebook : public wxAuiNotebook {
public:
    ResultNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~ResultNotebook() override;

    void ShowResults(const ResultPageArray& runPages, int rowSetCount);
    wxTextCtrl* GetMessageCtrl() const { return messageCtrl; }
    Edit* GetTextCtrl() const { return textCtrl; }
    void ClearMessage();
    // The pages of the last grid run; the copy shares the (immutable) pages.
    ResultPageArray GetPages() const { return pages; }
    const std::vector<wxGrid*>& GetGrids() const { return grids; }

    // Row sets above this many rows keep the default cell sizes.
    static constexpr int autoSizeRowLimit = 3000;

private:
    void RemoveGrids();
    void AddGrid(const std::shared_ptr<const ResultPage>& page, int position);

    ResultPageArray pages;
    wxWindow* resultPanel = nullptr;
    wxTextCtrl* messageCtrl = nullptr;
    Edit* textCtrl = nullptr;
    wxAuiManager gridManager;
    std::vector<wxGrid*> grids;
};

// Default styles of the Message page.
void SetMessageColour(wxTextCtrl* messageCtrl, const wxColour& colour);
