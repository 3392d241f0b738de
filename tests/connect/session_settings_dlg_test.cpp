#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "connect/conn_dlg.h"
#include "connect/profile_file.h"
#include "connect/session_dlg.h"
#include "db/connect_server.h"
#include "db/db_session.h"
#include "tests/connect/connect_test_support.h"
#include "tests/support/test_server.h"
#include "ui/window_ids.h"

// Answers the "Session..." dialog: sets the boxes given (the others stay as
// the dialog shows them), optionally a colour, and presses OK.
struct SessionAnswer {
    int readOnly = -1, guard = -1, safe = -1, manual = -1, one = -1;
    wxColour colour;
};

template <>
class wxExpectModal<SessionDlg> : public wxExpectModalBase<SessionDlg> {
public:
    explicit wxExpectModal(SessionAnswer answer) : m_answer(answer) {}

protected:
    int OnInvoked(SessionDlg* dlg) const override
    {
        auto set = [](wxCheckBox* box, int value) {
            if (value >= 0)
                box->SetValue(value != 0);
        };
        set(dlg->readOnlyBox, m_answer.readOnly);
        set(dlg->guardBox, m_answer.guard);
        set(dlg->safeUpdatesBox, m_answer.safe);
        set(dlg->manualCommitBox, m_answer.manual);
        set(dlg->oneSessionBox, m_answer.one);
        if (m_answer.colour.IsOk()) {
            EXPECT_TRUE(dlg->colourPicker->IsEnabled());
            dlg->colourPicker->SetColour(m_answer.colour);
            wxColourPickerEvent changed(dlg->colourPicker, dlg->colourPicker->GetId(), m_answer.colour);
            dlg->colourPicker->GetEventHandler()->ProcessEvent(changed);
        }
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "SessionDlg answered"; }

private:
    SessionAnswer m_answer;
};

namespace {

const long kStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL;

class SessionSettingsDlgTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (auto& session : sessions)
            if (session->handle)
                CloseHandle(session->handle);
        for (const wxString& name : savedNames)
            ForgetPassword(name);
    }

    std::unique_ptr<ConnDlg> NewDialog()
    {
        sessions.push_back(std::make_unique<DbSession>());
        return std::make_unique<ConnDlg>(sessions.back().get(), wxID_ANY, "Orrery", wxDefaultPosition,
                                         wxSize(400, 300), kStyle);
    }

    static void Fire(wxWindow* control, wxEventType type, int index)
    {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        event.SetInt(index);
        control->GetEventHandler()->ProcessEvent(event);
    }

    static void ChooseEnvironment(ConnDlg* dlg, Environment environment)
    {
        dlg->environmentChoice->SetSelection(static_cast<int>(environment));
        Fire(dlg->environmentChoice, wxEVT_CHOICE, static_cast<int>(environment));
    }

    static void Click(ConnDlg* dlg, int id)
    {
        Fire(dlg->FindWindow(id), wxEVT_BUTTON, 0);
        EXPECT_TRUE(WaitUntil([dlg] { return !dlg->Connecting(); }, 20000));
    }

    void TypeTestServer(ConnDlg* dlg)
    {
        const TestServer& server = TestServerParams();
        dlg->hostText->ChangeValue(wxString::FromUTF8(server.host));
        dlg->portText->ChangeValue(wxString::Format("%u", server.port));
        dlg->userText->ChangeValue(wxString::FromUTF8(server.user));
        dlg->pwdText->ChangeValue(wxString::FromUTF8(server.password));
        dlg->dbText->ChangeValue(wxString::FromUTF8(server.db));
    }

    TempWorkDir dir;
    std::vector<std::unique_ptr<DbSession>> sessions;
    std::vector<wxString> savedNames;
};

// Typed settings reach the connection's parameters and the server's session,
// are saved with the profile, and come back when the profile is chosen.
TEST_F(SessionSettingsDlgTest, TypedSettingsReachTheSessionAndTheSavedProfile)
{
    auto dlg = NewDialog();
    TypeTestServer(dlg.get());
    dlg->saveAsText->ChangeValue("staged");
    ChooseEnvironment(dlg.get(), Environment::Staging);
    SessionAnswer answer;
    answer.manual = 1;
    answer.safe = 1;
    answer.one = 1;
    answer.colour = wxColour("#336699");
    wxTEST_DIALOG(Fire(dlg->FindWindow(ID_CONN_SESSION), wxEVT_BUTTON, 0), wxExpectModal<SessionDlg>(answer));
    EXPECT_NE(dlg->FindWindow(ID_CONN_SESSION)->GetToolTipText().find("manual commit"), wxString::npos);
    savedNames.push_back("staged");
    Click(dlg.get(), ID_CONN_SAVE_AND_CONNECT);
    ASSERT_EQ(dlg->GetReturnCode(), wxID_OK);
    DbSession& session = *sessions.back();
    const SessionSettings& got = session.facts.params.settings;
    EXPECT_EQ(got.environment, Environment::Staging);
    EXPECT_EQ(got.environmentColour, "#336699");
    EXPECT_TRUE(got.manualCommit);
    EXPECT_TRUE(got.safeUpdates);
    EXPECT_TRUE(got.oneSession);
    EXPECT_FALSE(got.readOnly);
    EXPECT_FALSE(got.guardUpdates);
    // The server's session has them.
    EXPECT_EQ(QueryValue(session.handle, "select @@autocommit"), "0");
    EXPECT_EQ(QueryValue(session.handle, "select @@sql_safe_updates"), "1");
    ASSERT_TRUE(WaitForPasswordStores());

    auto next = NewDialog();
    ASSERT_EQ(next->profiles.size(), 1u);
    next->savedChoice->SetSelection(0);
    Fire(next->savedChoice, wxEVT_CHOICE, 0);
    EXPECT_EQ(next->environmentChoice->GetStringSelection(), "Staging");
    EXPECT_EQ(next->settings.environmentColour, "#336699");
    EXPECT_TRUE(next->settings.manualCommit);
    const wxString password = wxString::FromUTF8(TestServerParams().password);
    ASSERT_TRUE(WaitUntil([&] { return next->pwdText->GetValue() == password; }));
    Click(next.get(), ID_CONN_CONNECT);
    ASSERT_EQ(next->GetReturnCode(), wxID_OK);
    EXPECT_EQ(QueryValue(sessions.back()->handle, "select @@autocommit"), "0");
}

// The UPDATE/DELETE guard follows the environment (on for Production) until
// the user sets it otherwise; then it stays as set.
TEST_F(SessionSettingsDlgTest, GuardFollowsTheEnvironmentUntilSetByHand)
{
    auto dlg = NewDialog();
    EXPECT_EQ(dlg->environmentChoice->GetStringSelection(), "No environment");
    EXPECT_FALSE(dlg->settings.guardUpdates);
    ChooseEnvironment(dlg.get(), Environment::Production);
    EXPECT_TRUE(dlg->settings.guardUpdates);
    ChooseEnvironment(dlg.get(), Environment::Development);
    EXPECT_FALSE(dlg->settings.guardUpdates);

    SessionAnswer guardOn;
    guardOn.guard = 1;
    wxTEST_DIALOG(Fire(dlg->FindWindow(ID_CONN_SESSION), wxEVT_BUTTON, 0), wxExpectModal<SessionDlg>(guardOn));
    ChooseEnvironment(dlg.get(), Environment::Staging);
    EXPECT_TRUE(dlg->settings.guardUpdates);

    ChooseEnvironment(dlg.get(), Environment::Production);
    SessionAnswer guardOff;
    guardOff.guard = 0;
    wxTEST_DIALOG(Fire(dlg->FindWindow(ID_CONN_SESSION), wxEVT_BUTTON, 0), wxExpectModal<SessionDlg>(guardOff));
    ChooseEnvironment(dlg.get(), Environment::Staging);
    ChooseEnvironment(dlg.get(), Environment::Production);
    EXPECT_FALSE(dlg->settings.guardUpdates);

    dlg->Show();
    SessionDlg shown(dlg.get(), dlg->settings);
    EXPECT_TRUE(shown.colourPicker->IsEnabled());
    EXPECT_FALSE(shown.guardBox->GetValue());
    shown.Show();
    SaveScreenshot("session-dialog");
    shown.Hide();
    dlg->Hide();

    // A fresh dialog: the guard is the environment's again.
    auto fresh = NewDialog();
    ChooseEnvironment(fresh.get(), Environment::Production);
    EXPECT_TRUE(fresh->settings.guardUpdates);
}

}  // namespace
