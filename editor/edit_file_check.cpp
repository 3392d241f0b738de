// What an editor page knows of its file on disk, and what it does when
// another program has changed or removed the file.
#include "editor/edit.h"

#include <algorithm>

#include <wx/msgdlg.h>

bool Edit::askingAboutFile = false;

void Edit::TakeFileStamp(const FileStamp& stamp, bool fromSave)
{
    fileStamp = stamp;
    fileStampName = fileName;
    stampFromSave = fromSave;
    declinedStamp = FileStamp();
    fileGoneTold = false;
}

void Edit::ForgetFile()
{
    fileName.clear();
    fileStampName.clear();
    fileStamp = FileStamp();
    declinedStamp = FileStamp();
    fileGoneTold = false;
}

void Edit::CheckFileOnDiskSoon()
{
    if (fileCheckQueued || !HasFileStamp())
        return;
    fileCheckQueued = true;
    // Pending calls go with the editor when it is destroyed first.
    CallAfter([this] {
        fileCheckQueued = false;
        if (IsShownOnScreen())
            CheckFileOnDisk();
    });
}

void Edit::CheckFileOnDisk()
{
    if (askingAboutFile || !HasFileStamp())
        return;
    bool present = false;
    const FileStamp onDisk = StampOfFile(fileName, present);
    if (!present) {
        if (fileGoneTold)
            return;
        fileGoneTold = true;
        askingAboutFile = true;
        wxMessageBox(wxString::Format("\"%s\" was deleted or renamed on disk. Its text stays in this page.",
                                      fileName),
                     "File changed", wxOK | wxICON_INFORMATION, nullptr);
        askingAboutFile = false;
        return;
    }
    // Back again (written anew, or renamed back): told again if it goes.
    fileGoneTold = false;
    if (onDisk == fileStamp || onDisk == declinedStamp)
        return;
    const bool unsaved = Modified();
    wxString question = wxString::Format("\"%s\" was changed on disk by another program. Reload it?", fileName);
    if (unsaved)
        question += " The unsaved changes of this page would be lost.";
    askingAboutFile = true;
    const int answer = wxMessageBox(question, "File changed",
                                    wxYES_NO | wxICON_QUESTION | (unsaved ? wxNO_DEFAULT : 0), nullptr);
    askingAboutFile = false;
    if (answer == wxYES)
        ReloadFile();
    else
        declinedStamp = onDisk;
}

void Edit::ReloadFile()
{
    const int caret = GetCurrentPos();
    const int line = LineFromPosition(caret);
    const int column = GetColumn(caret);
    const int firstVisible = GetFirstVisibleLine();
    // Read as at Open: the encoding is found again, the undo history starts anew.
    const wxString path = fileName;
    wxString whyNot;
    if (!LoadFile(path, &whyNot)) {
        bool present = false;
        declinedStamp = StampOfFile(path, present);
        askingAboutFile = true;
        wxMessageBox(wxString::Format("\"%s\" could not be reloaded: %s.", path, whyNot), "File changed",
                     wxOK | wxICON_EXCLAMATION, nullptr);
        askingAboutFile = false;
        return;
    }
    GotoPos(FindColumn(std::min(line, GetLineCount() - 1), column));
    SetFirstVisibleLine(firstVisible);
}
