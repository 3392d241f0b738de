#pragma once

// wxExpectModal<ConnDlg>: answers a ConnDlg shown modally inside wxTEST_DIALOG
// the way a user would: optionally picks a "Saved:" item, types into the
// fields, then presses "Connect!" or "Save && Connect", or closes the dialog.
//
//   wxTEST_DIALOG(OpenNewConnection(tree, notebook, dbChoice, statusBar),
//                 wxExpectModal<ConnDlg>(ConnDlgAction::Connect).TestServer().SaveAs("second"));
//
//   wxTEST_DIALOG(OpenNewConnection(...), wxExpectModal<ConnDlg>(ConnDlgAction::Close));
//
// A password that the profile file does not hold is looked up when the
// profile is chosen; the answer is waited for before the button is pressed.
//
// Setters return a changed copy, so they chain: Saved(name) picks the item of
// that name (its values fill the fields, as for a user); Host, Port, User,
// Pwd, Db and SaveAs then type over a field; TestServer() types the test
// server's host, port, user, password and demo database.
//
// WithTlsDialog() presses "TLS..." after the fields are typed; the TLS dialog
// it opens is answered by a wxExpectModal<TlsDlg> next in the same wxTEST_DIALOG.
//
// ShowModal returns wxID_OK when the press connected. When it did not, the
// dialog shows the server's error in a "Message" box, which the same
// wxTEST_DIALOG must expect next, e.g. wxExpectModal<wxMessageDialog>(wxOK);
// the dialog then stays open and this expectation closes it, so ShowModal
// returns wxID_CANCEL. Close ends it through the toolkit's close handling
// and ShowModal returns wxID_CANCEL, as for the title bar's close box.
//
// Under the hook the dialog is never really shown (ShowModal returns at
// once), so what a test sees is the dialog's handlers running on its widgets.

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "connect/conn_dlg.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_server.h"
#include "ui/window_ids.h"

enum class ConnDlgAction { Connect, SaveAndConnect, Close };

template <>
class wxExpectModal<ConnDlg> : public wxExpectModalBase<ConnDlg> {
public:
    explicit wxExpectModal(ConnDlgAction action) : m_action(action) {}

    wxExpectModal Saved(const wxString& profileName) const { return With(&wxExpectModal::m_saved, profileName); }
    wxExpectModal Host(const wxString& text) const { return With(&wxExpectModal::m_host, text); }
    wxExpectModal Port(const wxString& text) const { return With(&wxExpectModal::m_port, text); }
    wxExpectModal User(const wxString& text) const { return With(&wxExpectModal::m_user, text); }
    wxExpectModal Pwd(const wxString& text) const { return With(&wxExpectModal::m_pwd, text); }
    wxExpectModal Db(const wxString& text) const { return With(&wxExpectModal::m_db, text); }
    wxExpectModal SaveAs(const wxString& text) const { return With(&wxExpectModal::m_saveAs, text); }
    // Presses "SSH..." after the fields are typed; a wxExpectModal<SshDlg>
    // next in the same wxTEST_DIALOG answers it.
    wxExpectModal WithSshDialog() const
    {
        wxExpectModal copy(*this);
        copy.m_sshDialog = true;
        return copy;
    }
    wxExpectModal WithTlsDialog() const
    {
        wxExpectModal copy(*this);
        copy.m_tlsDialog = true;
        return copy;
    }

    wxExpectModal TestServer() const
    {
        const ::TestServer& server = TestServerParams();
        return Host(wxString::FromUTF8(server.host))
            .Port(wxString::Format("%u", server.port))
            .User(wxString::FromUTF8(server.user))
            .Pwd(wxString::FromUTF8(server.password))
            .Db(wxString::FromUTF8(server.db));
    }

protected:
    int OnInvoked(ConnDlg* dlg) const override
    {
        if (m_saved) {
            const int index = dlg->savedChoice->FindString(*m_saved, true);
            if (index == wxNOT_FOUND) {
                ADD_FAILURE() << "no saved profile named " << m_saved->utf8_string();
            } else {
                dlg->savedChoice->SetSelection(index);
                wxCommandEvent chosen(wxEVT_CHOICE, dlg->savedChoice->GetId());
                chosen.SetEventObject(dlg->savedChoice);
                chosen.SetInt(index);
                chosen.SetString(*m_saved);
                dlg->savedChoice->GetEventHandler()->ProcessEvent(chosen);
                // A password not in the file comes from the credential store
                // later; the connect buttons wait for it.
                auto* connect = dlg->FindWindow(ID_CONN_CONNECT);
                if (connect && !WaitUntil([connect] { return connect->IsEnabled(); }))
                    ADD_FAILURE() << "the password lookup never answered";
            }
        }
        Type(dlg->hostText, m_host);
        Type(dlg->portText, m_port);
        Type(dlg->userText, m_user);
        Type(dlg->pwdText, m_pwd);
        Type(dlg->dbText, m_db);
        Type(dlg->saveAsText, m_saveAs);
        if (m_sshDialog)
            Press(dlg, ID_CONN_SSH);
        if (m_tlsDialog)
            Press(dlg, ID_CONN_TLS);

        if (m_action == ConnDlgAction::Close) {
            dlg->Close();
            return wxID_CANCEL;
        }
        const int buttonId =
            m_action == ConnDlgAction::Connect ? ID_CONN_CONNECT : ID_CONN_SAVE_AND_CONNECT;
        auto* button = wxDynamicCast(dlg->FindWindow(buttonId), wxButton);
        if (!button) {
            ADD_FAILURE() << "the dialog has no button " << buttonId;
            return wxID_CANCEL;
        }
        dlg->SetReturnCode(0);
        wxCommandEvent click(wxEVT_BUTTON, buttonId);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        // The connect runs on its own thread; a failure's box comes meanwhile.
        if (!WaitUntil([dlg] { return !dlg->Connecting(); }, 20000))
            ADD_FAILURE() << "the connect never ended";
        if (dlg->GetReturnCode() == wxID_OK)
            return wxID_OK;
        dlg->Close();
        return wxID_CANCEL;
    }

    wxString GetDefaultDescription() const override
    {
        static const char* const names[] = {"Connect!", "Save && Connect", "close"};
        return wxString::Format("ConnDlg answered with %s", names[static_cast<int>(m_action)]);
    }

private:
    using Field = std::optional<wxString> wxExpectModal::*;

    wxExpectModal With(Field field, const wxString& value) const
    {
        wxExpectModal copy(*this);
        copy.*field = value;
        return copy;
    }

    static void Press(ConnDlg* dlg, int buttonId)
    {
        auto* button = wxDynamicCast(dlg->FindWindow(buttonId), wxButton);
        if (!button) {
            ADD_FAILURE() << "the dialog has no button " << buttonId;
            return;
        }
        wxCommandEvent click(wxEVT_BUTTON, buttonId);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    static void Type(wxTextCtrl* text, const std::optional<wxString>& value)
    {
        if (value)
            text->ChangeValue(*value);
    }

    ConnDlgAction m_action;
    std::optional<wxString> m_saved, m_host, m_port, m_user, m_pwd, m_db, m_saveAs;
    bool m_tlsDialog = false;
    bool m_sshDialog = false;
};
