#pragma once

#include <wx/dialog.h>

#include "import/sql_file_run.h"

class wxChoice;
class wxRadioBox;

// Asked before a file runs: what to do when a statement fails, and, for a
// file that is not UTF-8, which encoding its text is in.
class SqlFileDlg : public wxDialog {
public:
    // badLine: the first line that is not UTF-8, 0 when the file is UTF-8.
    SqlFileDlg(wxWindow* parent, const wxString& path, long long badLine);

    SqlFileErrorPolicy Policy() const;
    // "" to send the bytes as they are, or the file's encoding.
    wxString FileEncoding() const;

    wxRadioBox* PolicyBox() const { return policy; }
    wxChoice* EncodingChoice() const { return encoding; }

private:
    wxRadioBox* policy = nullptr;
    wxChoice* encoding = nullptr;
};

// The encodings the dialog offers after "Send the bytes as they are".
extern const char* const sqlFileEncodings[];
