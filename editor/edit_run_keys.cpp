// The run keys, find keys and keyword completion of editors made with the
// run-keys flag.
#include "editor/edit.h"

#include <string_view>
#include <vector>

#include "db/sql_lexer.h"
#include "editor/completion_names.h"
#include "editor/edit_notebook.h"
#include "editor/keyword_lists.h"
#include "editor/run_request.h"
#include "editor/run_targets.h"
#include "editor/statement_split.h"

RunTargets* FindRunTargets(wxWindow* window)
{
    for (wxWindow* parent = window->GetParent(); parent; parent = parent->GetParent()) {
        if (auto* targets = dynamic_cast<RunTargets*>(parent))
            return targets;
    }
    return nullptr;
}

namespace {

// The codes of capital A to small z; such a key typed without Ctrl, Alt or
// Meta starts completion (Ctrl+S is a command, not a letter).
bool OpensCompletion(int keyCode, int modifiers)
{
    return keyCode >= 65 && keyCode <= 122 && (modifiers & ~wxMOD_SHIFT) == 0;
}

}  // namespace

Connection* Edit::PageConnection() const
{
    RunTargets* targets = FindRunTargets(const_cast<Edit*>(this));
    EditNotebook* notebook = targets ? targets->GetEditNotebook() : nullptr;
    if (!notebook)
        return nullptr;
    return notebook->PageConnection(notebook->PageOfEditor(this));
}

CompletionNames& Edit::Names()
{
    if (!completionNames)
        completionNames = std::make_unique<CompletionNames>();
    return *completionNames;
}

void Edit::ShowColumnCompletion()
{
    // The point ends the word an open list was offered for (a list of
    // keywords and tables opens at a name's first letter): it goes, and the
    // columns of the table named before the point take its place.
    if (AutoCompActive())
        AutoCompCancel();
    RunTargets* targets = FindRunTargets(this);
    if (!targets || !targets->IsAutoCompOn())
        return;
    // The name before the point: a plain word, or a backquoted name, as the
    // SQL lexer reads the line up to it (positions are the document's UTF-8
    // bytes).
    const int point = GetCurrentPos() - 1;
    const int lineStart = PositionFromLine(LineFromPosition(point));
    const wxScopedCharBuffer before = GetTextRangeRaw(lineStart, point);
    const std::string_view text(before.data(), before.length());
    const std::vector<SqlToken> tokens = LexSql(text);
    if (tokens.empty() || tokens.back().end != text.size() ||
        !(tokens.back().kind == SqlTokenKind::Word ||
          (tokens.back().kind == SqlTokenKind::QuotedName && tokens.back().closed)))
        return;
    const int start = lineStart + static_cast<int>(tokens.back().begin);
    if (start >= point)
        return;
    Names().Update(PageConnection());
    const wxString columns = Names().ColumnList(GetTextRange(start, point));
    if (!columns.empty())
        AutoCompShow(0, columns);
}

bool Edit::RunText(const wxString& sql, bool asText, int sentOffset)
{
    RunTargets* targets = FindRunTargets(this);
    EditNotebook* notebook = targets ? targets->GetEditNotebook() : nullptr;
    // An editor of a tab runs on its tab's session; another (the Text page)
    // on the current tab's.
    const int page = notebook ? notebook->PageOfEditor(this) : -1;
    Connection* connection = !notebook ? nullptr : page >= 0 ? notebook->PageConnection(page) : notebook->CurrentConnection();
    // Without a connection (no page left, or a page without a handle) there is
    // nothing to run on.
    if (!connection)
        return false;
    // The run ends after this returns. The page owns its connection, so a run
    // whose page is gone never reports back here.
    Edit* editor = this;
    RunRequestEvent request(connection, sql, asText, [editor, sql, sentOffset](const RunOutcome& outcome) {
        if (outcome.errorNo == 0 || outcome.stopped || sentOffset < 0)
            return;
        const FailedStatement failed =
            LocateFailedStatement(sql, sentOffset, outcome.resultsBeforeError, outcome.errorText);
        if (failed.span.IsValid())
            editor->MarkFailedStatement(failed.span.start, failed.span.end, failed.line);
    });
    request.SetEventObject(this);
    ProcessWindowEvent(request);
    const bool started = request.Started();
    if (started)
        ClearFailureMark();
    return started;
}

void Edit::OnEditorKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && modifiers == wxMOD_CONTROL) {
        // Not passed on: the key would break the line.
        if (AutoCompActive())
            AutoCompCancel();
        RunStatementAtCaret();
        SetFocus();
        return;
    }
    if ((key == 'F' || key == 'H') && modifiers == wxMOD_CONTROL) {
        ShowFindDialog(key == 'H');
        return;
    }
    if (key == WXK_F3 && (modifiers & ~wxMOD_SHIFT) == 0) {
        FindAgain(modifiers == wxMOD_SHIFT);
        return;
    }
    if (key == WXK_F5 || key == WXK_F6 || key == WXK_F7) {
        wxString sql;
        int sentOffset = 0;
        if (key == WXK_F5) {
            sql = GetSelectedText();
            sentOffset = GetSelectionStart();
            if (sql.empty()) {
                sql = GetText();
                sentOffset = 0;
            }
        } else {
            sql = GetCurLine();
            sentOffset = PositionFromLine(GetCurrentLine());
        }
        RunText(sql, key == WXK_F7, sentOffset);
        if (AutoCompActive())
            AutoCompCancel();
    } else if (!AutoCompActive() && OpensCompletion(key, modifiers)) {
        RunTargets* targets = FindRunTargets(this);
        // Nothing typed yet: the key itself reaches the control next and filters the list.
        if (targets && targets->IsAutoCompOn()) {
            // The schema's names join the keywords once they have been read.
            Names().Update(PageConnection());
            AutoCompShow(0, Names().TableList(SqlKeywords));
        }
    }
    SetFocus();
    event.Skip();
}
