#include "connect/ssh_prompt_dlg.h"

#include <set>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "connect/credential_store.h"
#include "ui/window_ids.h"

wxIMPLEMENT_CLASS(SshPromptDlg, wxDialog);

namespace {

// Keyring entries whose answer ssh refused (and that were cleared), until the
// question is asked again.
std::set<wxString> refusedAccounts;

// Shows the question and hands the answer to ssh (window's thread). An answer
// to keep goes to the keyring only once ssh has taken it.
void AskWithDialog(const SshPrompt& prompt, const SshReply& reply)
{
    const wxString account = SshSecretAccount(prompt.text);
    const bool wasRefused = refusedAccounts.erase(account) > 0;
    SshPromptDlg dialog(wxGetActiveWindow(), prompt, wasRefused);
    const int result = dialog.ShowModal();
    if (prompt.kind == SshPrompt::Confirm) {
        reply(result == wxID_YES ? std::optional<std::string>(std::string()) : std::nullopt, nullptr);
        return;
    }
    if (dialog.AsksYesNo()) {
        reply(std::string(result == wxID_YES ? "yes" : "no"), nullptr);
        return;
    }
    if (result != wxID_OK) {
        reply(std::nullopt, nullptr);
        return;
    }
    const wxString answer = dialog.GetAnswer();
    SshVerdict verdict;
    if (dialog.Remember())
        verdict = [account, answer](bool accepted) {
            if (accepted)
                wxTheApp->CallAfter([account, answer] { StorePassword(account, answer); });
        };
    reply(answer.utf8_string(), std::move(verdict));
}

void Ask(const SshPrompt& prompt, const SshReply& reply)
{
    if (prompt.kind == SshPrompt::Notice) {
        ShowSshNotice(prompt.text);
        return;
    }
    if (prompt.kind != SshPrompt::Secret || IsYesNoQuestion(prompt) || prompt.repeat > 0) {
        // Asked again: the remembered answer was refused.
        AskWithDialog(prompt, reply);
        return;
    }
    auto* lookup = new PasswordLookup;
    lookup->Start(SshSecretAccount(prompt.text), [lookup, prompt, reply](LookupResult result,
                                                                       const wxString& secret) {
        // Not from inside its own answer.
        wxTheApp->CallAfter([lookup] { delete lookup; });
        if (result == LookupResult::Found) {
            // A kept answer ssh refuses is wrong from now on: it is cleared,
            // and the question comes to the dialog.
            const wxString account = SshSecretAccount(prompt.text);
            reply(secret.utf8_string(), [account](bool accepted) {
                if (!accepted)
                    wxTheApp->CallAfter([account] {
                        ClearPassword(account);
                        refusedAccounts.insert(account);
                    });
            });
        } else
            AskWithDialog(prompt, reply);
    });
}

}  // namespace

void ShowSshNotice(const std::string& text)
{
    if (wxWindow* status = wxWindow::FindWindowById(ID_CONN_STATUS))
        status->SetLabel(wxString::FromUTF8(text));
}

bool IsYesNoQuestion(const SshPrompt& prompt)
{
    // The parenthesis is left open so that both "(yes/no)" and the longer "(yes/no/[fingerprint])"
    // match.
    return prompt.kind == SshPrompt::Secret && prompt.text.find("(yes/no") != std::string::npos;
}

wxString SshSecretAccount(const std::string& question)
{
    // Storing and looking up both go through this function, so the names agree: "ann@db's
    // password: " gives "ssh: ann@db's password:".
    wxString text = wxString::FromUTF8(question).Strip(wxString::both);
    return "ssh: " + text;
}

SshPromptDlg::SshPromptDlg(wxWindow* parent, const SshPrompt& prompt, bool rememberedRefused)
    : wxDialog(parent, wxID_ANY, "SSH: " + wxString::FromUTF8(prompt.destination), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL),
      yesNo(prompt.kind == SshPrompt::Confirm || IsYesNoQuestion(prompt))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    questionText = new wxStaticText(this, ID_SSH_PROMPT_TEXT,
                                    wxString::FromUTF8(prompt.text).Strip(wxString::trailing));
    top->Add(questionText, 0, wxALL, 10);
    if (yesNo) {
        auto* buttons = new wxStdDialogButtonSizer;
        buttons->AddButton(new wxButton(this, wxID_YES));
        buttons->AddButton(new wxButton(this, wxID_NO));
        buttons->Realize();
        top->Add(buttons, 0, wxEXPAND | wxALL, 10);
        Bind(wxEVT_BUTTON, &SshPromptDlg::OnButton, this, wxID_YES);
        Bind(wxEVT_BUTTON, &SshPromptDlg::OnButton, this, wxID_NO);
        SetEscapeId(wxID_NO);
    } else {
        answerText = new wxTextCtrl(this, ID_SSH_PROMPT_ANSWER, wxString(), wxDefaultPosition,
                                    wxSize(300, -1), wxTE_PASSWORD | wxTE_PROCESS_ENTER);
        top->Add(answerText, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
        rememberBox = new wxCheckBox(this, ID_SSH_PROMPT_REMEMBER, _("Remember"));
        rememberBox->SetToolTip(_("Keep it in the desktop's keyring once ssh has accepted it"));
        top->Add(rememberBox, 0, wxALL, 10);
        if (rememberedRefused) {
            // The user chose to keep this one before: the new answer is kept too.
            rememberBox->SetValue(true);
            refusedText = new wxStaticText(this, wxID_ANY,
                                           _("The remembered answer was refused, and is forgotten."));
            top->Insert(1, refusedText, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
        }
        top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
        answerText->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { EndModal(wxID_OK); });
        answerText->SetFocus();
    }
    SetSizerAndFit(top);
    CentreOnParent();
}

void SshPromptDlg::OnButton(wxCommandEvent& event)
{
    EndModal(event.GetId());
}

wxString SshPromptDlg::GetAnswer() const
{
    // A yes-or-no dialog has no text field, so it gives an empty text here.
    return answerText ? answerText->GetValue() : wxString();
}

bool SshPromptDlg::Remember() const
{
    return rememberBox && rememberBox->GetValue();
}

void InstallSshPrompts()
{
    // The queued call runs after this function has returned, hence the copies instead of
    // references.
    SetSshPrompter([](const SshPrompt& prompt, SshReply reply) {
        // From the thread that makes the tunnel to the window's thread.
        wxTheApp->CallAfter([prompt, reply] { Ask(prompt, reply); });
    });
}
