#pragma once

#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "connect/credential_store.h"
#include "connect/profile_file.h"
#include "connect/ssh_settings.h"
#include "db/connect_attempt.h"
#include "db/mysql_fwd.h"
#include "db/tls_settings.h"

struct DbSession;
class wxChoice;
class wxCloseEvent;
class wxCommandEvent;
class wxShowEvent;
class wxTextCtrl;

// The connection dialog: connects the DbSession's handle and names it. Ends
// with wxID_OK after a successful connect, wxID_CANCEL when closed.
//
// Connecting happens on a thread of its own: while it lasts the dialog says
// so, its fields wait, and its Cancel (or Escape, or the close box) ends the
// attempt at once.
class ConnDlg : public wxDialog {
public:
    ConnDlg();
    // The size argument plays no part: the dialog is always 500 by 330.
    ConnDlg(DbSession* dbSession, wxWindowID id, const wxString& caption, const wxPoint& position,
            const wxSize& size, long style);
    ~ConnDlg() override;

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
    // The tunnel of the "SSH..." dialog, or of the chosen profile.
    SshSettings ssh;
    // The environment choice beside the "Saved:" list.
    wxChoice* environmentChoice = nullptr;
    // The environment and the "Session..." dialog's settings, or the chosen
    // profile's; every session of the connection gets them.
    SessionSettings settings;
    // The user set the UPDATE/DELETE guard; until then it follows the
    // environment (on for Production).
    bool guardSetByHand = false;

    void OnSavedSelected(wxCommandEvent& event);
    void OnSaveAndConnect(wxCommandEvent& event);
    void OnConnect(wxCommandEvent& event);
    void OnTls(wxCommandEvent& event);
    void OnSsh(wxCommandEvent& event);
    void OnCancelConnect(wxCommandEvent& event);
    void OnEnvironmentChosen(wxCommandEvent& event);
    void OnSession(wxCommandEvent& event);

    // A connect is in flight.
    bool Connecting() const { return connecting; }

private:
    void CreateControls();
    // What a connect was started with, used when it succeeds.
    struct PendingConnect {
        bool saveProfile = false;
        wxString name;
        wxString saveAs, host, user, password, port, database;
        TlsMode tlsMode = TlsMode::Off;
        wxString tlsCa;
        SshSettings ssh;
        SessionSettings settings;
    };
    void StartConnect(bool saveProfile);
    void OnConnectEnded(ConnectOutcome& outcome);
    void ShowConnecting(bool inFlight);
    void MakeConnectingControls();
    void CancelConnect();
    void OnClose(wxCloseEvent& event);
    void Finish();
    void ShowTlsChoice();
    void ShowSshChoice();
    void ShowSessionChoice();
    void OnPwdTyped(wxCommandEvent& event);
    void OnShown(wxShowEvent& event);
    void WaitForPassword(bool waiting);

    // The password of the chosen profile, when the file does not hold it.
    PasswordLookup passwordLookup;
    // Why the profile file could not be read, told once the dialog shows.
    wxString loadFailure;
    std::unique_ptr<ConnectAttempt> attempt;
    PendingConnect pending;
    bool connecting = false;

    wxDECLARE_DYNAMIC_CLASS(ConnDlg);
    wxDECLARE_EVENT_TABLE();
};
