#pragma once

// The program's file choosers: every command that asks for a file asks here.

#include <wx/string.h>

class wxWindow;

// What the user chose: the path (empty when the chooser was cancelled) and
// the file type picked (the wildcard's index).
struct FileChoice {
    wxString path;
    int type = 0;
    bool Chosen() const { return !path.empty(); }
};

// A file to read, which must exist. The chooser opens in startFolder at
// startName when given; changeFolder makes the chosen file's folder the
// process's working folder.
FileChoice AskFileToOpen(wxWindow* parent, const wxString& title, const wxString& wildcard,
                         const wxString& startFolder = wxString(), const wxString& startName = wxString(),
                         bool changeFolder = false);

// A file to write; the chooser asks before an existing file is replaced.
FileChoice AskFileToSave(wxWindow* parent, const wxString& title, const wxString& wildcard,
                         const wxString& startName = wxString());
