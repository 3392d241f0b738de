#pragma once

#include <wx/dialog.h>

#include "db/tls_settings.h"

class wxButton;
class wxCommandEvent;
class wxRadioBox;
class wxTextCtrl;

// How a connection uses TLS: the mode, and the CA file that checks the
// server's certificate. Opened from the connection dialog's "TLS..." button;
// ends with wxID_OK or wxID_CANCEL.
class TlsDlg : public wxDialog {
public:
    TlsDlg(wxWindow* parent, TlsMode mode, const wxString& caFile);

    TlsMode GetMode() const;
    wxString GetCaFile() const;

    wxRadioBox* modeBox = nullptr;
    wxTextCtrl* caText = nullptr;
    wxButton* browseButton = nullptr;

    // The labels of the modes, in TlsMode order.
    static wxArrayString ModeLabels();

private:
    void OnModeChosen(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    // The CA file matters only when the certificate is checked.
    void EnableCaFile();

    wxDECLARE_CLASS(TlsDlg);
    wxDECLARE_EVENT_TABLE();
};

// Lets the user pick an existing file for a path field (the CA file here, the
// SSH dialog's identity file): the chooser opens at the field's file and the
// choice replaces the field's text. False when the chooser was cancelled.
bool BrowseForFile(wxWindow* parent, wxTextCtrl* field, const wxString& title, const wxString& wildcard);
