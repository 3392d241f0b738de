// Placeholder until the result notebook lands.
#include "results/result_notebook.h"

#include <wx/textctrl.h>

#include "editor/edit.h"

ResultNotebook::ResultNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxAuiNotebook(parent, id, position, size, wxAUI_NB_TAB_SPLIT)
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

void ResultNotebook::ShowResults(const ResultPageArray&, int) {}

void ResultNotebook::ClearMessage()
{
    messageCtrl->Clear();
}
