// The run keys and keyword completion of editors made with the run-keys flag.
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "editor/keyword_lists.h"
#include "editor/run_targets.h"
#include "results/statement_runner.h"

namespace {

RunTargets* FindRunTargets(wxWindow* window)
{
    for (wxWindow* parent = window->GetParent(); parent; parent = parent->GetParent()) {
        if (auto* targets = dynamic_cast<RunTargets*>(parent))
            return targets;
    }
    return nullptr;
}

// The codes of capital A to small z; a key in this range starts completion.
bool OpensCompletion(int keyCode)
{
    return keyCode >= 65 && keyCode <= 122;
}

}  // namespace

void Edit::OnEditorKeyDown(wxKeyEvent& event)
{
    RunTargets* targets = FindRunTargets(this);
    const int key = event.GetKeyCode();
    if (key == WXK_F5 || key == WXK_F6 || key == WXK_F7) {
        wxString sql;
        if (key == WXK_F5) {
            sql = GetSelectedText();
            if (sql.empty())
                sql = GetText();
        } else {
            sql = GetCurLine();
        }
        EditNotebook* notebook = targets ? targets->GetEditNotebook() : nullptr;
        Connection* connection = notebook ? notebook->CurrentConnection() : nullptr;
        // Without a connection (no page left, or a page without a handle) the key
        // has nothing to run on.
        if (connection) {
            RunStatements(connection, sql, targets->GetResultNotebook(), targets->GetRunStatusBar(),
                          targets->GetDbChoice(), targets->GetQueryLog(), key == WXK_F7);
        }
        if (AutoCompActive())
            AutoCompCancel();
    } else if (!AutoCompActive() && OpensCompletion(key) && targets && targets->IsAutoCompOn()) {
        // Nothing typed yet: the key itself reaches the control next and filters the list.
        AutoCompShow(0, SqlKeywords);
    }
    SetFocus();
    event.Skip();
}
