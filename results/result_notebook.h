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
    ResultPageArray GetPages() const { return pages; }
    const std::vector<wxGrid*>& GetGrids() const { return grids; }
    wxWindow* GetResultPanel() const { return resultPanel; }

private:
    ResultPageArray pages;
    wxWindow* resultPanel = nullptr;
    wxTextCtrl* messageCtrl = nullptr;
    Edit* textCtrl = nullptr;
    wxAuiManager gridManager;
    std::vector<wxGrid*> grids;
};
