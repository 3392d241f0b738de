#pragma once

#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "connect/credential_store.h"
#include "connect/profile_file.h"
#include "db/mysql_fwd.h"
#include "db/tls_settings.h"

struct DbSession;
class wxChoice;
class wxCommandEvent;
class wxShowEvent;
class wxTextCtrl;

// The connection dialog: connects the DbSession's handle and names it. Ends
// with wxID_OK after a successful connect, wxID_CANCEL when closed.
class ConnDlg : public wxDialog {
public:
    ConnDlg();
    // The size argument plays no part: the dialog is always 500 by 330.
    ConnDlg(DbSession* dbSession, wxWindowID id, const wxString& caption, const wxPoint& position,
            const wxSize& size, long style);
    ~ConnDlg() override;

    MYSQL* clientHandle = nullptr;
    wxChoice* savedChoice = nullptr;
    wxTextCtrl* hostText = nullptr;
    wxTextCtrl* userText = nullptr;
    wxTextCtrl* pwdText = nullptr;
    wxTextCtrl* portText = nullptr;
    wxTextCtrl* dbText = nullptr;
    wxTextCtrl* saveAsText = nullptr;
    DbSession* dbSession = nullptr;
    ProfileList profiles;
    // The TLS choice of the "TLS..." dialog, or of the chosen profile.
    TlsMode tlsMode = TlsMode::Off;
    wxString tlsCa;

    void OnSavedSelected(wxCommandEvent& event);
    void OnSaveAndConnect(wxCommandEvent& event);
    void OnConnect(wxCommandEvent& event);
    void OnTls(wxCommandEvent& event);

private:
    void CreateControls();
    bool ConnectFromFields();
    void Finish();
    void ShowTlsChoice();
    void OnPwdTyped(wxCommandEvent& event);
    void OnShown(wxShowEvent& event);
    void WaitForPassword(bool waiting);

    // The password of the chosen profile, when the file does not hold it.
    PasswordLookup passwordLookup;
    // Why the profile file could not be read, told once the dialog shows.
    wxString loadFailure;

    wxDECLARE_DYNAMIC_CLASS(ConnDlg);
    wxDECLARE_EVENT_TABLE();
};
