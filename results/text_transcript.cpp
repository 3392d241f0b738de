#include "results/text_transcript.h"

#include <wx/textctrl.h>

#include "editor/edit.h"
#include "results/result_notebook.h"

namespace {

void AppendRecords(const ResultPage& page, wxString& text)
{
    const std::size_t cols = static_cast<std::size_t>(page.cols);
    std::vector<wxString> names;
    names.reserve(cols);
    for (std::size_t c = 0; c < cols; ++c)
        names.push_back(page.Cell(c) + ": ");
    for (int r = 1; r <= page.rows; ++r) {
        text << "***************************** " << r << ". row *****************************\n";
        const std::size_t first = static_cast<std::size_t>(r) * cols;
        for (std::size_t c = 0; c < cols; ++c)
            text << names[c] << page.Cell(first + c) << '\n';
    }
}

}  // namespace

wxString TranscriptText(const ResultPageArray& pages)
{
    wxString text;
    for (const auto& page : pages)
        if (page->kind == ResultRowSet)
            AppendRecords(*page, text);
    return text;
}

void ShowResultsAsText(ResultNotebook* resultNotebook, const ResultPageArray& pages, int rowSetCount)
{
    resultNotebook->ClearMessage();
    Edit* textCtrl = resultNotebook->GetTextCtrl();
    textCtrl->ClearAll();
    // Appending the whole transcript once is several times faster than
    // appending it line by line to the styled text control.
    textCtrl->AppendText(TranscriptText(pages));

    wxTextCtrl* messageCtrl = resultNotebook->GetMessageCtrl();
    for (const auto& page : pages) {
        if (rowSetCount == 0)
            resultNotebook->SetSelection(1);
        if (page->kind == ResultRowSet)
            resultNotebook->SetSelection(2);
        if (page->kind == ResultError) {
            SetMessageColour(messageCtrl, *wxRED);
            resultNotebook->SetSelection(1);
        }
        messageCtrl->AppendText(page->message);
    }
}
