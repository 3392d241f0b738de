// Find and replace through the toolkit's find/replace dialog, and F3.
#include <wx/msgdlg.h>

#include "editor/edit.h"

namespace {

int SearchFlags(int dialogFlags)
{
    return ((dialogFlags & wxFR_MATCHCASE) ? wxSTC_FIND_MATCHCASE : 0) |
           ((dialogFlags & wxFR_WHOLEWORD) ? wxSTC_FIND_WHOLEWORD : 0);
}

}  // namespace

void Edit::ShowFindDialog(bool replace)
{
    const wxString selected = GetSelectedText();
    if (!selected.empty() && selected.find('\n') == wxString::npos)
        findData.SetFindString(selected);
    // A fresh dialog each time: it reads its fields from the data only when made.
    if (findDialog)
        findDialog->Destroy();
    findDialog = new wxFindReplaceDialog(this, &findData, replace ? "Replace" : "Find",
                                         replace ? wxFR_REPLACEDIALOG : 0);
    // The toolkit makes the frame the dialog's parent, and the dialog's events
    // go to it from there: the editor takes them at the dialog itself.
    for (const auto& type :
         {wxEVT_FIND, wxEVT_FIND_NEXT, wxEVT_FIND_REPLACE, wxEVT_FIND_REPLACE_ALL, wxEVT_FIND_CLOSE})
        findDialog->Bind(type, &Edit::OnFindDialog, this);
    findDialog->Show();
    findDialog->Raise();
}

void Edit::FindAgain(bool reverse)
{
    if (findData.GetFindString().empty()) {
        ShowFindDialog(false);
        return;
    }
    const int flags = findData.GetFlags();
    FindMatch(findData.GetFindString(), reverse ? flags ^ wxFR_DOWN : flags);
}

void Edit::OnFindDialog(wxFindDialogEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_FIND_CLOSE) {
        // The dialog goes; it sent this just before.
        if (event.GetDialog() == findDialog) {
            findDialog->Destroy();
            findDialog = nullptr;
            SetFocus();
        }
        return;
    }
    const wxString what = event.GetFindString();
    const int flags = event.GetFlags();
    if (type == wxEVT_FIND || type == wxEVT_FIND_NEXT)
        FindMatch(what, flags);
    else if (type == wxEVT_FIND_REPLACE)
        ReplaceMatch(what, event.GetReplaceString(), flags);
    else if (type == wxEVT_FIND_REPLACE_ALL)
        ReplaceAll(what, event.GetReplaceString(), flags);
}

bool Edit::FindMatch(const wxString& what, int flags)
{
    if (what.empty())
        return false;
    SetSearchFlags(SearchFlags(flags));
    const bool down = (flags & wxFR_DOWN) != 0;
    const int from = down ? GetSelectionEnd() : GetSelectionStart();
    // A target range from a later to an earlier position searches backwards.
    SetTargetRange(from, down ? GetLength() : 0);
    int found = SearchInTarget(what);
    if (found < 0) {
        SetTargetRange(down ? 0 : GetLength(), from);
        found = SearchInTarget(what);
    }
    if (found < 0) {
        SayNotFound(what);
        return false;
    }
    const int start = GetTargetStart();
    const int end = GetTargetEnd();
    EnsureVisibleEnforcePolicy(LineFromPosition(start));
    SetSelection(start, end);
    EnsureCaretVisible();
    return true;
}

void Edit::ReplaceMatch(const wxString& what, const wxString& replacement, int flags)
{
    if (what.empty())
        return;
    // Replace the selection only when it is a match (as the last find left it);
    // otherwise this first finds one.
    SetSearchFlags(SearchFlags(flags));
    const int start = GetSelectionStart();
    const int end = GetSelectionEnd();
    SetTargetRange(start, end);
    if (start != end && SearchInTarget(what) == start && GetTargetEnd() == end && !GetReadOnly()) {
        ReplaceTarget(replacement);
        const bool down = (flags & wxFR_DOWN) != 0;
        SetEmptySelection(down ? GetTargetEnd() : GetTargetStart());
    }
    FindMatch(what, flags);
}

int Edit::ReplaceAll(const wxString& what, const wxString& replacement, int flags)
{
    if (what.empty() || GetReadOnly())
        return 0;
    SetSearchFlags(SearchFlags(flags));
    int count = 0;
    int from = 0;
    BeginUndoAction();
    for (;;) {
        SetTargetRange(from, GetLength());
        if (SearchInTarget(what) < 0)
            break;
        ReplaceTarget(replacement);
        from = GetTargetEnd();
        ++count;
    }
    EndUndoAction();
    if (count == 0)
        SayNotFound(what);
    return count;
}

void Edit::SayNotFound(const wxString& what)
{
    wxMessageBox(wxString::Format("Cannot find \"%s\".", what), "Find", wxOK | wxICON_INFORMATION,
                 findDialog ? static_cast<wxWindow*>(findDialog) : this);
}
