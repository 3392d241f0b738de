#include "results/statement_runner.h"

#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/tokenzr.h>

#include "db/active_conv.h"
#include "db/check_batch.h"
#include "db/handle_info.h"
#include "db/query_batch.h"
#include "editor/edit.h"
#include "results/result_notebook.h"
#include "results/result_page.h"
#include "results/text_transcript.h"

namespace {

enum StatusField { HostField = 1, UserField = 2, DatabaseField = 3, TimeField = 4 };

// A statement after the first that failed left no node; its error is still
// in the handle.
void ShowLateError(MYSQL* handle, ResultNotebook* resultNotebook)
{
    NodePtr status(MakeStatusNode(handle, nullptr));
    if (status->kind != ResultError)
        return;
    const wxString text = wxString::Format("\nError %d: ", status->errorNo) +
                          FromServerBytes(status->text ? status->text->c_str() : nullptr);
    wxTextCtrl* messageCtrl = resultNotebook->GetMessageCtrl();
    SetMessageColour(messageCtrl, wxColour("Red"));
    messageCtrl->AppendText(text);
    resultNotebook->SetSelection(1);
}

void AppendToLog(Edit* queryLog, const wxString& sql)
{
    for (const wxString& line : QueryLogLines(sql)) {
        queryLog->AppendText(line);
        queryLog->AppendText("\n");
        queryLog->LineScrollDown();
    }
}

}  // namespace

std::vector<wxString> QueryLogLines(const wxString& sql)
{
    std::vector<wxString> lines;
    // With a whitespace delimiter the tokenizer's default mode drops empty
    // tokens, so lines ended by "\n" alone never come back blank.
    wxStringTokenizer tokens(sql, "\n");
    while (tokens.HasMoreTokens()) {
        wxString line = tokens.GetNextToken();
        if (line != "\r")
            lines.push_back(line);
    }
    return lines;
}

wxString ElapsedText(long milliseconds)
{
    return wxString::Format("%.5f sec", milliseconds * 0.001);
}

void RunStatements(MYSQL* handle, wxString sql, ResultNotebook* resultNotebook,
                   wxStatusBar* statusBar, wxChoice* dbChoice, Edit* queryLog, bool asText)
{
    const wxLongLong start = wxGetLocalTimeMillis();
    // The pages keep the converter their texts were read with.
    const std::shared_ptr<const wxMBConv> conv = ActiveConvShared();
    RunPages run;
    {
        BatchPtr batch(RunBatch(handle, ToServerBytes(sql).c_str()));
        run = BuildResultPages(*batch, conv);
    }

    if (asText)
        ShowResultsAsText(resultNotebook, run.pages, run.rowSetCount);
    else
        resultNotebook->ShowResults(run.pages, run.rowSetCount);

    ShowLateError(handle, resultNotebook);
    AppendToLog(queryLog, sql);

    const wxLongLong elapsed = wxGetLocalTimeMillis() - start;
    statusBar->SetStatusText(ElapsedText(static_cast<int>(elapsed.GetLo())), TimeField);
    statusBar->SetStatusText(HandleHost(handle), HostField);
    statusBar->SetStatusText(HandleUser(handle), UserField);

    if (run.errorNo == 0)
        RefreshCurrentDb(handle, statusBar, dbChoice);
}

void RefreshCurrentDb(MYSQL* handle, wxStatusBar* statusBar, wxChoice* dbChoice)
{
    BatchPtr batch(RunBatch(handle, "select database()"));
    const ResultNode* first = batch->head;
    if (first->errorNo == 2006) {
        ShowServerGoneAway();
        return;
    }
    if (first->kind != ResultRowSet || first->rows < 1 || first->cols < 1)
        return;
    // No current database comes back as NULL, which shows as nothing.
    const wxString name = FromServerBytes(first->Cell(static_cast<std::size_t>(first->cols)));
    statusBar->SetStatusText(name, DatabaseField);
    dbChoice->SetSelection(dbChoice->FindString(name));
}
