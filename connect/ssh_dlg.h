#pragma once

#include <wx/dialog.h>

#include "connect/ssh_settings.h"

class wxButton;
class wxCommandEvent;
class wxTextCtrl;

// Where a connection's SSH tunnel goes: the destination, jump hosts and an
// identity file. Opened from the connection dialog's "SSH..." button; ends
// with wxID_OK (the texts make a tunnel, or none when the destination is
// empty) or wxID_CANCEL.
class SshDlg : public wxDialog {
public:
    SshDlg(wxWindow* parent, const SshSettings& settings);

    SshSettings GetSettings() const;

    wxTextCtrl* destinationText = nullptr;
    wxTextCtrl* jumpHostsText = nullptr;
    wxTextCtrl* identityText = nullptr;
    wxButton* browseButton = nullptr;

private:
    void OnBrowse(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

    wxDECLARE_CLASS(SshDlg);
    wxDECLARE_EVENT_TABLE();
};
