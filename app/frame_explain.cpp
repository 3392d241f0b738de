// Build > Explain and Explain Analyze.
#include <wx/msgdlg.h>

#include "app/orrery_frame.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/explain_run.h"
#include "ui/window_ids.h"

// Both menu items arrive here, and the event's id alone tells them apart.
void Orrery::OnExplainCommand(wxCommandEvent& event)
{
    ExplainCurrentStatement(event.GetId() == ID_MENU_EXPLAIN_ANALYZE);
}

void Orrery::ExplainCurrentStatement(bool analyze)
{
    Edit* editor = editNotebook->CurrentEditor();
    Connection* connection = editNotebook->CurrentConnection();
    if (!editor || !connection) {
        wxMessageBox("No connection is open.", "Message", wxOK, nullptr);
        return;
    }
    const StatementSpan span = editor->StatementAtCaret();
    if (!span.IsValid()) {
        wxMessageBox("There is no statement under the caret to explain.", "Explain", wxOK, nullptr);
        return;
    }
    const wxString statement = editor->GetTextRange(span.start, span.end);
    // Measuring a statement runs it: its changes are kept.
    if (analyze && !IsPlainSelect(statement) &&
        wxMessageBox("Explain Analyze runs the statement, and what it changes stays changed. Run it?",
                      "Explain Analyze", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, nullptr) != wxYES)
        return;
    ExplainStatement(connection, statement, analyze, CurrentResults(), queryLog);
}
