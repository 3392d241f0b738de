#include "results/text_transcript.h"

#include <wx/textctrl.h>

#include "editor/edit.h"
#include "results/result_notebook.h"

wxString TranscriptRecords(const ResultPage& page, int first, int last)
{
    wxString text;
    const std::size_t cols = static_cast<std::size_t>(page.cols);
    std::vector<wxString> names;
    names.reserve(cols);
    for (std::size_t c = 0; c < cols; ++c)
        names.push_back(page.Cell(c) + ": ");
    for (int r = first; r <= last && r <= page.rows; ++r) {
        text << "***************************** " << r << ". row *****************************\n";
        const std::size_t firstSlot = static_cast<std::size_t>(r) * cols;
        for (std::size_t c = 0; c < cols; ++c)
            text << names[c] << page.Cell(firstSlot + c) << '\n';
    }
    return text;
}

void AppendTranscriptRecords(Edit* textCtrl, const ResultPage& page, int first, int last)
{
    // Appending a block of records at once is several times faster than
    // appending them line by line to the styled text control.
    textCtrl->AppendText(TranscriptRecords(page, first, last));
}

wxString TranscriptText(const ResultPageArray& pages)
{
    wxString text;
    for (const auto& page : pages)
        if (page->kind == ResultRowSet)
            text << TranscriptRecords(*page, 1, page->rows);
    return text;
}

void ShowResultsAsText(ResultNotebook* resultNotebook, const ResultPageArray& pages, int rowSetCount)
{
    resultNotebook->BeginTextRun();
    resultNotebook->GetTextCtrl()->AppendText(TranscriptText(pages));
    for (const auto& page : pages) {
        if (page->kind == ResultRowSet) {
            resultNotebook->AddRowSet(page, true);
            resultNotebook->EndRowSet(*page, true);
        } else {
            resultNotebook->AddStatus(page, true);
        }
    }
    resultNotebook->EndRun(rowSetCount);
}
