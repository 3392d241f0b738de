#pragma once

#include <wx/dialog.h>

#include "db/ssh_tunnel.h"

class wxCheckBox;
class wxCommandEvent;
class wxStaticText;
class wxTextCtrl;

// One of ssh's questions, in ssh's own words: a password or passphrase
// (typed hidden, with "Remember" to keep it in the keyring once ssh has taken
// it), or a yes-or-no
// question such as a host key seen for the first time (with its fingerprint).
// A secret ends with wxID_OK or wxID_CANCEL, a question with wxID_YES or wxID_NO.
class SshPromptDlg : public wxDialog {
public:
    // rememberedRefused: the keyring's answer to this question was just
    // refused by ssh (said, and "Remember" starts ticked).
    SshPromptDlg(wxWindow* parent, const SshPrompt& prompt, bool rememberedRefused = false);

    bool AsksYesNo() const { return yesNo; }
    wxString GetAnswer() const;
    bool Remember() const;

    wxStaticText* questionText = nullptr;
    wxTextCtrl* answerText = nullptr;       // null for a yes-or-no question
    wxCheckBox* rememberBox = nullptr;      // null for a yes-or-no question
    wxStaticText* refusedText = nullptr;    // only after a remembered answer was refused

private:
    void OnButton(wxCommandEvent& event);

    bool yesNo = false;

    wxDECLARE_CLASS(SshPromptDlg);
};

// Shows one of ssh's notices (touch the hardware key...) in the connection
// dialog's status line, beside its "Connecting...".
void ShowSshNotice(const std::string& text);

// Whether ssh's question wants "yes" or "no" typed (a host key's first contact).
bool IsYesNoQuestion(const SshPrompt& prompt);

// The keyring entry that keeps the answer to a question of ssh's: the
// question's text (which names the key file or user@host) after "ssh: ".
wxString SshSecretAccount(const std::string& question);

// Makes ssh's questions reach the user through SshPromptDlg on the window's
// thread, a remembered answer first taken from the keyring (once per question
// and tunnel). An answer to remember is stored when the tunnel comes up after
// it; a remembered answer ssh refuses is cleared from the keyring. Call on the
// window's thread; calling again changes nothing.
void InstallSshPrompts();
