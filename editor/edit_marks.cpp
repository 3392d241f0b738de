// Marks over statements: the one that just ran, and the one that failed.
#include <algorithm>

#include "editor/edit.h"

// Both marks are translucent boxes; the failure mark gets the higher fill and outline alpha, so it
// shows more strongly than the mark of a statement that ran.
void Edit::SetUpMarks()
{
    // Their colours come with the palette (ApplyColours). Drawn under the text so the statement stays readable with its colours.
    IndicatorSetStyle(ranIndicator, wxSTC_INDIC_STRAIGHTBOX);
    IndicatorSetAlpha(ranIndicator, 60);
    IndicatorSetOutlineAlpha(ranIndicator, 140);
    IndicatorSetUnder(ranIndicator, true);

    IndicatorSetStyle(failureIndicator, wxSTC_INDIC_STRAIGHTBOX);
    IndicatorSetAlpha(failureIndicator, 70);
    IndicatorSetOutlineAlpha(failureIndicator, 200);
    IndicatorSetUnder(failureIndicator, true);
}

void Edit::ClearIndicator(int indicator)
{
    // Clearing and filling act on the current indicator, so it is chosen first. It stays chosen,
    // and both mark methods rely on that for the fill that follows.
    SetIndicatorCurrent(indicator);
    IndicatorClearRange(0, GetLength());
}

StatementSpan Edit::StatementAtCaret()
{
    return StatementAtPosition(GetText(), GetCurrentPos());
}

void Edit::RunStatementAtCaret()
{
    const StatementSpan span = StatementAtCaret();
    if (!span.IsValid())
        return;
    // The mark appears once the run has started, not when it ends. Passing span.start lets a later
    // error be traced back to its place in the document.
    if (RunText(GetTextRange(span.start, span.end), false, span.start))
        MarkRanStatement(span.start, span.end);
}

void Edit::MarkRanStatement(int start, int end)
{
    start = std::clamp(start, 0, GetLength());
    end = std::clamp(end, start, GetLength());
    ClearIndicator(ranIndicator);
    IndicatorFillRange(start, end - start);
    ranMarked = true;
    // Starting a timer that is still running restarts it, so a second run gets the full time.
    ranMarkTimer.StartOnce(ranMarkMilliseconds);
}

void Edit::OnRanMarkTimer(wxTimerEvent&)
{
    if (ranMarked)
        ClearIndicator(ranIndicator);
    ranMarked = false;
}

void Edit::MarkFailedStatement(int start, int end, int lineInStatement)
{
    // The error arrives after the run has ended, when the text may have become shorter, so both
    // ends are held inside it and end never falls before start.
    start = std::clamp(start, 0, GetLength());
    end = std::clamp(end, start, GetLength());
    ClearIndicator(failureIndicator);
    IndicatorFillRange(start, end - start);
    failureMarked = true;

    int caret = start;
    if (lineInStatement > 1) {
        const int line = std::min(LineFromPosition(start) + lineInStatement - 1,
                                  LineFromPosition(end));
        caret = std::max(start, GetLineIndentPosition(line));
    }
    // Opens a fold that hides the line before the caret goes there.
    EnsureVisibleEnforcePolicy(LineFromPosition(caret));
    GotoPos(caret);
}

void Edit::ClearFailureMark()
{
    if (failureMarked)
        ClearIndicator(failureIndicator);
    failureMarked = false;
}

void Edit::OnModified(wxStyledTextEvent& event)
{
    // Only text changes; the marks' own indicator changes come through here too.
    if (event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) {
        ClearFailureMark();
        if (ranMarked) {
            ClearIndicator(ranIndicator);
            ranMarked = false;
            ranMarkTimer.Stop();
        }
    }
    event.Skip();
}
