#pragma once

// wxExpectModal<SshDlg>: fills the SSH dialog's fields and presses OK (or
// Cancel) inside wxTEST_DIALOG, as a user would.
//
// wxExpectModal<SshPromptDlg>: answers one of ssh's questions: types the
// answer (ticking "Remember" when asked to) and presses OK, or presses Yes or
// No, or Cancel; it keeps the question's text in `asked` when given one.

#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "connect/ssh_dlg.h"
#include "connect/ssh_prompt_dlg.h"

template <>
class wxExpectModal<SshDlg> : public wxExpectModalBase<SshDlg> {
public:
    explicit wxExpectModal(const SshSettings& settings, int button = wxID_OK)
        : m_settings(settings), m_button(button)
    {
    }

protected:
    int OnInvoked(SshDlg* dlg) const override
    {
        dlg->destinationText->ChangeValue(m_settings.destination);
        dlg->jumpHostsText->ChangeValue(m_settings.jumpHosts);
        dlg->identityText->ChangeValue(m_settings.identityFile);
        return m_button;
    }

    wxString GetDefaultDescription() const override
    {
        return "SshDlg answered with destination " + m_settings.destination;
    }

private:
    SshSettings m_settings;
    int m_button;
};

// What an SshPromptDlg showed.
struct SeenSshPrompt {
    wxString title;
    wxString question;
    bool yesNo = false;
    int times = 0;
    bool refusedNote = false;    // said that the remembered answer was refused
    bool rememberTicked = false; // "Remember" as the dialog came up
};

template <>
class wxExpectModal<SshPromptDlg> : public wxExpectModalBase<SshPromptDlg> {
public:
    // Types the answer and presses OK.
    explicit wxExpectModal(const wxString& answer, bool remember = false,
                           std::shared_ptr<SeenSshPrompt> seen = nullptr)
        : m_answer(answer), m_remember(remember), m_button(wxID_OK), m_seen(std::move(seen))
    {
    }
    // Presses a button: wxID_YES, wxID_NO or wxID_CANCEL.
    explicit wxExpectModal(int button, std::shared_ptr<SeenSshPrompt> seen = nullptr)
        : m_button(button), m_seen(std::move(seen))
    {
    }

protected:
    int OnInvoked(SshPromptDlg* dlg) const override
    {
        if (m_seen) {
            m_seen->title = dlg->GetTitle();
            m_seen->question = dlg->questionText->GetLabel();
            m_seen->yesNo = dlg->AsksYesNo();
            m_seen->refusedNote = dlg->refusedText != nullptr;
            m_seen->rememberTicked = dlg->Remember();
            ++m_seen->times;
        }
        if (m_answer) {
            if (!dlg->answerText) {
                ADD_FAILURE() << "a yes-or-no question was answered with text";
                return wxID_CANCEL;
            }
            dlg->answerText->ChangeValue(*m_answer);
            dlg->rememberBox->SetValue(m_remember);
        }
        return m_button;
    }

    wxString GetDefaultDescription() const override { return "SshPromptDlg answered"; }

private:
    std::optional<wxString> m_answer;
    bool m_remember = false;
    int m_button;
    std::shared_ptr<SeenSshPrompt> m_seen;
};
