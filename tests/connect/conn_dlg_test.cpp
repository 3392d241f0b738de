#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "connect/conn_dlg.h"
#include "connect/profile_file.h"
#include "connect/ssh_prompt_dlg.h"
#include "connect/tls_dlg.h"
#include "db/connect_server.h"
#include "db/db_session.h"
#include "db/window_thread.h"
#include "resources/app_pictures.h"
#include "tests/connect/connect_test_support.h"
#include "tests/support/conn_dlg_expect.h"
#include "tests/support/expect_box.h"
#include "tests/support/server_pause.h"
#include "tests/support/test_server.h"
#include "ui/window_ids.h"

namespace {

// Without wxRESIZE_BORDER the user cannot resize the dialog, which fits the fixed 500 by 330
// checked below.
const long kStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL;

// Server parameters and profile texts are UTF-8 bytes. Converting them explicitly keeps the
// comparisons independent of the current locale, which wxString's implicit conversion from
// std::string depends on.
wxString Utf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// Fixture that owns what outlives a single dialog: the work directory, the sessions and the list
// of stored passwords to remove.
class ConnDlgTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The test body has ended, so no local dialog still points to these sessions. The handle
        // goes first because it is reached through the session. It is null for a session that
        // never connected, so CloseHandle gets null here too.
        for (DbSession* session : sessions) {
            CloseHandle(session->handle);
            delete session;
        }
        // Stored passwords are kept apart from the profile file in the temporary directory, so
        // they are removed by name. Otherwise a later test using the same name could find an old
        // password.
        for (const wxString& name : savedNames)
            ForgetPassword(name);
    }

    // The returned pointer is borrowed: the fixture deletes it in TearDown, so a test must not.
    // Adding more sessions does not invalidate it, since the vector holds pointers rather than the
    // sessions themselves.
    DbSession* NewSession()
    {
        sessions.push_back(new DbSession);
        return sessions.back();
    }

    // Builds a top-level dialog without showing it. The caller's unique_ptr has to let go of it
    // before the test body ends, because the session it was given is freed right after. The
    // default size deliberately differs from the one the dialog takes.
    std::unique_ptr<ConnDlg> NewDialog(DbSession* session, const wxSize& size = wxSize(400, 300))
    {
        return std::make_unique<ConnDlg>(session, wxID_ANY, "Orrery", wxDefaultPosition, size, kStyle);
    }

    // A profile file whose profiles carry their passwords in `pwd`, as older files do.
    void WriteProfiles(const std::vector<std::vector<std::string>>& profiles)
    {
        // Values go into the XML verbatim, so a caller escapes them itself: "production &amp;amp;
        // co" would show an entity, while "production &amp; co" is read back as "production & co".
        std::string text = "<xml>";
        // Each inner list needs six entries in the order name, ip, user, pwd, port, db. They are
        // read by index without a length check, so pass an empty string for a value that is not
        // wanted.
        for (const auto& p : profiles)
            text += "<Conf name=\"" + p[0] + "\" ip=\"" + p[1] + "\" user=\"" + p[2] + "\" pwd=\"" +
                    p[3] + "\" port=\"" + p[4] + "\" db=\"" + p[5] + "\"/>";
        WriteFileBytes(dir.path + "/Orrery.ini", text + "</xml>");
    }

    // Presses the button and waits for the connect it starts, if any, to end.
    static void Click(ConnDlg* dlg, int id)
    {
        // ASSERT_NE returns from this helper alone, not from the calling test, which is why the
        // helper returns void and the caller goes on after a failure.
        wxWindow* button = dlg->FindWindow(id);
        ASSERT_NE(button, nullptr);
        // The event is sent straight to the button's handler and runs before ProcessEvent returns.
        // It would reach the handler even if the button were disabled, so tests check IsEnabled
        // separately.
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        // Waiting here keeps a message box raised by the connect inside the caller's
        // wxTEST_DIALOG. A click that was refused starts no connect, so there is nothing to wait
        // for. The 20 seconds must stay longer than the connect timeout, which one test lets run
        // out.
        EXPECT_TRUE(WaitUntil([dlg] { return !dlg->Connecting(); }, 20000));
    }

    // The port can be replaced so that a test can aim the same login at a listener of its own.
    // ChangeValue sends no text event, so these fields are filled without the dialog seeing any
    // typing.
    void TypeTestServer(ConnDlg* dlg, unsigned int port = TestServerParams().port)
    {
        const TestServer& server = TestServerParams();
        dlg->hostText->ChangeValue(Utf8(server.host));
        dlg->portText->ChangeValue(wxString::Format("%u", port));
        dlg->userText->ChangeValue(Utf8(server.user));
        dlg->pwdText->ChangeValue(Utf8(server.password));
        dlg->dbText->ChangeValue(Utf8(server.db));
    }

    // SetSelection changes the control but sends no event, so the choice event is sent by hand
    // afterwards. The selection comes first, so that the handler finds the control and the event
    // in agreement.
    static void Choose(ConnDlg* dlg, int index)
    {
        dlg->savedChoice->SetSelection(index);
        wxCommandEvent chosen(wxEVT_CHOICE, ID_CONN_SAVED);
        chosen.SetEventObject(dlg->savedChoice);
        chosen.SetInt(index);
        dlg->savedChoice->GetEventHandler()->ProcessEvent(chosen);
    }

    // Tests reach the profile file both as dir.path + "/Orrery.ini" and as plain "Orrery.ini", so
    // this directory has to be the current one while they run.
    TempWorkDir dir;
    std::vector<DbSession*> sessions;
    // Put a name here before the checks that follow a save: TearDown then forgets its password
    // even when an assertion ends the test early.
    std::vector<wxString> savedNames;
};

// Tries a size below the fixed one, one above it, one too small for the controls, and
// wxDefaultSize, which is -1 by -1.
TEST_F(ConnDlgTest, IsFiveHundredByThreeThirtyWhateverSizeIsPassed)
{
    for (const wxSize& size : {wxSize(400, 300), wxSize(900, 700), wxSize(10, 10), wxDefaultSize}) {
        auto dlg = NewDialog(NewSession(), size);
        EXPECT_EQ(dlg->GetSize(), wxSize(500, 330)) << size.x << "x" << size.y;
    }
}

TEST_F(ConnDlgTest, LayoutLabelsIdsAndTabOrder)
{
    WriteProfiles({{"sandbox", "127.0.0.1", "orrery", "", "3306", "orrery_demo"},
                   {"production &amp; co", "db.example", "admin", "", "3307", ""}});
    auto dlg = NewDialog(NewSession());
    EXPECT_EQ(dlg->GetTitle(), "Orrery");
    EXPECT_EQ(dlg->GetName(), "dialog");
    EXPECT_EQ(dlg->GetParent(), nullptr);
    EXPECT_TRUE(dlg->HasExtraStyle(wxWS_EX_BLOCK_EVENTS));
    ASSERT_EQ(dlg->GetIcons().GetIconCount(), 1u);
    EXPECT_EQ(dlg->GetIcons().GetIconByIndex(0).GetSize(), wxSize(16, 16));
    EXPECT_EQ(dlg->GetDefaultItem(), nullptr);

    ASSERT_EQ(dlg->GetChildren().size(), 1u);
    auto* splitter = wxDynamicCast(dlg->GetChildren().front(), wxSplitterWindow);
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->GetSplitMode(), wxSPLIT_HORIZONTAL);
    EXPECT_EQ(splitter->GetSashPosition(), 60);
    auto* banner = wxDynamicCast(splitter->GetWindow1(), wxStaticBitmap);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->GetBitmap().GetHeight(), 60);
    // The program's picture, not the blank stand-in for a damaged one.
    const wxImage picture = BannerImage();
    ASSERT_EQ(picture.GetSize(), wxSize(500, 60));
    std::set<unsigned long> colours;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 500; ++x)
            colours.insert(picture.GetRed(x, y) << 16 | picture.GetGreen(x, y) << 8 | picture.GetBlue(x, y));
    EXPECT_GT(colours.size(), 20u);
    auto* panel = wxDynamicCast(splitter->GetWindow2(), wxPanel);
    ASSERT_NE(panel, nullptr);

    std::vector<wxString> labels;
    std::vector<int> inputs;
    for (wxWindow* child : panel->GetChildren()) {
        if (auto* box = wxDynamicCast(child, wxStaticBox))
            EXPECT_EQ(box->GetLabel(), "  Connect to MySQL Server Instance  ");
        else if (auto* text = wxDynamicCast(child, wxStaticText))
            labels.push_back(text->GetLabel());
        else
            inputs.push_back(child->GetId());
    }
    EXPECT_EQ(labels, (std::vector<wxString>{"Saved:   ", "Host:     ", "Port:     ", "User:     ",
                                             "Pwd:     ", "DB:       ", "Save As:"}));
    EXPECT_EQ(inputs, (std::vector<int>{ID_CONN_SAVED, ID_CONN_HOST, ID_CONN_PORT, ID_CONN_USER,
                                        ID_CONN_PWD, ID_CONN_DB, ID_CONN_SAVE_AS, ID_CONN_SSH,
                                        ID_CONN_TLS, ID_CONN_SAVE_AND_CONNECT, ID_CONN_CONNECT,
                                        ID_CONN_ENVIRONMENT, ID_CONN_SESSION}));
    // Cancel and the connecting notice show only while a connect is in flight.
    wxWindow* cancel = dlg->FindWindow(ID_CONN_CANCEL);
    EXPECT_TRUE(!cancel || !cancel->IsShown());
    wxWindow* notice = dlg->FindWindow(ID_CONN_STATUS);
    EXPECT_TRUE(!notice || notice->GetLabel().empty());
    EXPECT_EQ(wxStaticCast(dlg->FindWindow(ID_CONN_SAVE_AND_CONNECT), wxControl)->GetLabelText(), "Save & Connect");
    EXPECT_EQ(wxStaticCast(dlg->FindWindow(ID_CONN_CONNECT), wxControl)->GetLabelText(), "Connect!");
    EXPECT_EQ(wxStaticCast(dlg->FindWindow(ID_CONN_TLS), wxControl)->GetLabelText(), "TLS...");
    EXPECT_TRUE(dlg->pwdText->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(dlg->pwdText->GetId(), ID_CONN_PWD);

    // Saved profiles are listed, nothing chosen, nothing filled in.
    ASSERT_EQ(dlg->savedChoice->GetCount(), 2u);
    EXPECT_EQ(dlg->savedChoice->GetString(1), "production & co");
    EXPECT_EQ(dlg->savedChoice->GetSelection(), wxNOT_FOUND);
    for (wxTextCtrl* field : {dlg->hostText, dlg->userText, dlg->pwdText, dlg->portText, dlg->dbText,
                              dlg->saveAsText})
        EXPECT_EQ(field->GetValue(), "");

    dlg->Show();
    SaveScreenshot("conn_dlg_empty");
    Choose(dlg.get(), 0);
    dlg->pwdText->ChangeValue("secret");
    SaveScreenshot("conn_dlg_filled");
    dlg->Hide();
}

// The order 1, 0, 1 matters. Profile "two" has no port or database, so returning to it after "one"
// must clear the 1001 and db-1 left in the fields. Both profiles carry a password in the file, so
// the field can be checked without waiting for a lookup.
TEST_F(ConnDlgTest, SavedProfileFillsTheFieldsAndLeavesSaveAsAlone)
{
    WriteProfiles({{"one", "host-1", "user-1", "pw-1", "1001", "db-1"},
                   {"two", "host-2", "user-2", "pw-2", "", ""}});
    auto dlg = NewDialog(NewSession());
    dlg->saveAsText->ChangeValue("keep me");
    for (int index : {1, 0, 1}) {
        Choose(dlg.get(), index);
        const std::string n = std::to_string(index + 1);
        const bool second = index == 1;
        EXPECT_EQ(dlg->hostText->GetValue(), Utf8("host-" + n));
        EXPECT_EQ(dlg->userText->GetValue(), Utf8("user-" + n));
        EXPECT_EQ(dlg->pwdText->GetValue(), Utf8("pw-" + n));
        EXPECT_EQ(dlg->portText->GetValue(), second ? "" : "1001");
        EXPECT_EQ(dlg->dbText->GetValue(), second ? "" : "db-1");
        EXPECT_EQ(dlg->saveAsText->GetValue(), "keep me");
    }
}

// Both buttons must behave alike on a refused login: one message, the typed values kept, nothing
// stored in the session or on disk. The same dialog and session then connect, which shows that a
// failure leaves nothing behind to hinder a second try.
TEST_F(ConnDlgTest, WrongPasswordShowsTheServerErrorAndTheDialogStays)
{
    const TestServer& server = TestServerParams();
    for (int button : {ID_CONN_CONNECT, ID_CONN_SAVE_AND_CONNECT}) {
        SCOPED_TRACE(button);
        DbSession* session = NewSession();
        auto dlg = NewDialog(session);
        dlg->Show();
        dlg->hostText->ChangeValue(Utf8(server.host));
        dlg->portText->ChangeValue(wxString::Format("%u", server.port));
        dlg->userText->ChangeValue(Utf8(server.user));
        dlg->pwdText->ChangeValue("certainly-wrong");
        dlg->dbText->ChangeValue(Utf8(server.db));
        dlg->saveAsText->ChangeValue("wrong");

        ShownMessage box;
        // The refusal arrives while Click is waiting for the connect to end, so the hook has to
        // surround the whole click.
        wxTEST_DIALOG(Click(dlg.get(), button), CaptureMessage(&box));
        EXPECT_EQ(box.caption, "Message");
        EXPECT_TRUE(box.message.StartsWith("Access denied for user")) << box.message;
        EXPECT_NE(box.message.find(Utf8(server.user)), wxString::npos) << box.message;
        EXPECT_TRUE(dlg->IsShown());
        EXPECT_NE(dlg->GetReturnCode(), wxID_OK);
        // The session gets its name on success alone. After the corrected try it becomes "wrong",
        // the Save As text, although plain Connect was pressed.
        EXPECT_EQ(session->name, "");
        EXPECT_EQ(dlg->pwdText->GetValue(), "certainly-wrong");
        EXPECT_EQ(dlg->saveAsText->GetValue(), "wrong");
        // For Save & Connect this means that a profile is not written until the login has
        // succeeded.
        EXPECT_FALSE(wxFileExists("Orrery.ini"));

        // Corrected, it connects.
        dlg->pwdText->ChangeValue(Utf8(server.password));
        Click(dlg.get(), ID_CONN_CONNECT);
        EXPECT_EQ(dlg->GetReturnCode(), wxID_OK);
        EXPECT_EQ(session->name, "wrong");
        // Asking the server for its current database proves that the handle is live and that the
        // DB field was used, which the return code alone would not show.
        EXPECT_EQ(QueryValue(session->handle, "select database()"), server.db);
    }
}

// With Connect the name comes from the chosen profile, then Save As, then the host, so "prof" with
// Save As "other" gives "prof". With Save & Connect the chosen profile does not count: "prof" with
// an empty Save As gives the host.
TEST_F(ConnDlgTest, ConnectionIsNamedAfterProfileSaveAsOrHost)
{
    const TestServer& server = TestServerParams();
    const std::string port = std::to_string(server.port);
    WriteProfiles({{"prof", server.host, server.user, server.password, port, server.db}});

    struct Case {
        ConnDlgAction action;
        const char* saved;   // "Saved:" item to choose, or null
        const char* saveAs;
        std::string name;    // the connection's name
    };
    const std::vector<Case> cases = {
        {ConnDlgAction::Connect, nullptr, "", server.host},
        {ConnDlgAction::Connect, nullptr, "mine", "mine"},
        {ConnDlgAction::Connect, "prof", "other", "prof"},
        {ConnDlgAction::SaveAndConnect, "prof", "", server.host},
        {ConnDlgAction::SaveAndConnect, "prof", "named", "named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.action == ConnDlgAction::Connect ? " connect" : " save"));
        // Read again in each round, because the saving cases change the file and the work
        // directory is shared by the whole loop.
        const std::string before = ReadFileBytes(dir.path + "/Orrery.ini");
        DbSession* session = NewSession();
        auto dlg = NewDialog(session);
        auto answer = wxExpectModal<ConnDlg>(c.action).SaveAs(Utf8(c.saveAs));
        // Choosing a saved profile fills the login fields by itself, so the test server's values
        // are entered just where no profile is chosen.
        answer = c.saved ? answer.Saved(c.saved) : answer.TestServer();
        int result = 0;
        wxTEST_DIALOG(result = dlg->ShowModal(), answer);
        ASSERT_EQ(result, wxID_OK);
        EXPECT_EQ(session->name, Utf8(c.name));
        EXPECT_EQ(QueryValue(session->handle, "select database()"), server.db);

        if (c.action == ConnDlgAction::Connect) {
            // Connecting without saving must leave the file unchanged to the byte, whatever stands
            // in Save As.
            EXPECT_EQ(ReadFileBytes(dir.path + "/Orrery.ini"), before);
            continue;
        }
        // Listed before the checks below, so that the password is removed even if one of them ends
        // the test.
        savedNames.push_back(Utf8(c.name));
        // The dialog does not wait for the credential store (whose answer may
        // come while the test waits for the connect to be handed over).
        EXPECT_LE(PendingPasswordStores(), 1);
        EXPECT_TRUE(WaitForPasswordStores());
        // A fresh dialog reads the file from disk, so this checks what was written and not what
        // the first dialog still holds in memory.
        auto next = NewDialog(NewSession());
        ASSERT_GE(next->profiles.size(), 1u);
        // The profile just saved comes first, ahead of older ones: after the last case "named"
        // stands at index 0 although "prof" and the host's profile are in the file too.
        EXPECT_EQ(next->profiles[0]->name, Utf8(c.name));
        EXPECT_EQ(KeyringPassword(Utf8(c.name)), server.password);
        Choose(next.get(), 0);
        // The password comes from the credential store and not from the file, so it reaches the
        // field some time after the choice.
        EXPECT_TRUE(WaitUntil([&] { return next->pwdText->GetValue() == Utf8(server.password); }));
    }
}

// Covers the three sources of a password: one in the store, none at all, and one in the file. The
// Connect button is the signal to wait for, since it is enabled again once the lookup has ended.
TEST_F(ConnDlgTest, PasswordIsLookedUpWhenItsProfileIsChosen)
{
    WriteProfiles({{"kept", "h1", "u1", "", "1", ""}, {"none", "h2", "u2", "", "2", ""},
                   {"in-file", "h3", "u3", "from-file", "3", ""}});
    savedNames = {"kept", "none"};
    // Two different values tell the moments apart: "first" in the field later would mean that the
    // password was read while the dialog was being built.
    SetKeyringPassword("kept", "first");
    // Removes an entry that an earlier run may have left, since this profile stands for one
    // without a stored password.
    ForgetPassword("none");
    auto dlg = NewDialog(NewSession());
    dlg->Show();
    // Changed after the dialog was built: the password comes when it is chosen.
    SetKeyringPassword("kept", "second");
    wxWindow* connect = dlg->FindWindow(ID_CONN_CONNECT);
    wxWindow* saveAndConnect = dlg->FindWindow(ID_CONN_SAVE_AND_CONNECT);

    Choose(dlg.get(), 0);
    EXPECT_EQ(dlg->hostText->GetValue(), "h1");
    // Until the store answers, connecting would go without the password.
    EXPECT_FALSE(connect->IsEnabled());
    EXPECT_FALSE(saveAndConnect->IsEnabled());
    EXPECT_TRUE(WaitUntil([&] { return connect->IsEnabled(); }));
    EXPECT_TRUE(saveAndConnect->IsEnabled());
    EXPECT_EQ(dlg->pwdText->GetValue(), "second");

    Choose(dlg.get(), 1);
    // A lookup that finds nothing has to enable the buttons as well, or a profile without a
    // password could not be used. The empty field also shows that "second" from the previous
    // choice was cleared.
    EXPECT_TRUE(WaitUntil([&] { return connect->IsEnabled(); }));
    EXPECT_EQ(dlg->pwdText->GetValue(), "");

    // A password in the file needs no lookup.
    Choose(dlg.get(), 2);
    EXPECT_TRUE(connect->IsEnabled());
    EXPECT_EQ(dlg->pwdText->GetValue(), "from-file");

    // A quick change of mind: only the last choice fills the field.
    Choose(dlg.get(), 0);
    // This choice is made before the event loop has run, so the answer for "kept" is still
    // outstanding when "none" is chosen.
    Choose(dlg.get(), 1);
    EXPECT_TRUE(WaitUntil([&] { return connect->IsEnabled(); }));
    // The buttons may be enabled before the outdated answer for "kept" arrives. The extra 100 ms
    // give it time to come in, and the field must still be empty afterwards.
    RunPendingEvents(100);
    EXPECT_EQ(dlg->hostText->GetValue(), "h2");
    EXPECT_EQ(dlg->pwdText->GetValue(), "");
    dlg->Hide();
}

TEST_F(ConnDlgTest, AStoreThatNeverAnswersDoesNotHoldTheDialog)
{
    // A child process keeps the silent bus away from the credential store that the other tests in
    // this process use.
    RunInChildProcess(dir, [&] {
        SilentBus bus(dir.path);
        WriteProfiles({{"a", "h1", "u1", "", "1", ""}, {"b", "h2", "u2", "", "2", ""}});
        auto dlg = NewDialog(NewSession());
        ASSERT_EQ(dlg->savedChoice->GetCount(), 2u);
        dlg->Show();
        Choose(dlg.get(), 1);
        wxWindow* connect = dlg->FindWindow(ID_CONN_CONNECT);
        // Long enough for a working store to answer, so buttons still disabled afterwards show
        // that the lookup is pending while the event loop keeps running.
        RunPendingEvents(300);
        EXPECT_EQ(dlg->hostText->GetValue(), "h2");
        EXPECT_FALSE(connect->IsEnabled());
        // The dialog answers the user meanwhile; what is typed wins.
        dlg->pwdText->SetValue("typed");
        // SetValue sends a text event as real typing does, whereas ChangeValue would not. That
        // event ends the wait for the store and enables the buttons at once, without an answer
        // having come.
        EXPECT_TRUE(connect->IsEnabled());
        EXPECT_TRUE(dlg->FindWindow(ID_CONN_SAVE_AND_CONNECT)->IsEnabled());
        EXPECT_EQ(dlg->pwdText->GetValue(), "typed");
        dlg->Hide();
    });
}

TEST_F(ConnDlgTest, ALongProfileListOpensAndItsLastEntryCanBeChosen)
{
    // More entries than a popup of the display's largest window height holds.
    std::vector<std::vector<std::string>> many;
    // Each profile has a password in the file, so choosing one starts no lookup that could outlast
    // the test.
    for (int i = 0; i < 2000; ++i)
        many.push_back({"profile " + std::to_string(i), "host-" + std::to_string(i), "u", "p", "1", ""});
    WriteProfiles(many);
    auto dlg = NewDialog(NewSession());
    ASSERT_EQ(dlg->savedChoice->GetCount(), 2000u);
    EXPECT_EQ(dlg->savedChoice->GetString(1999), "profile 1999");
    EXPECT_EQ(dlg->savedChoice->FindString("profile 1000"), 1000);
    dlg->Show();
    RunPendingEvents(100);
    // wxChoice offers no call to open its list, so the test goes to the GTK widget underneath. The
    // popup needs the dialog shown and its events handled first, and is closed again before an
    // entry is chosen through the wx event.
    GtkComboBox* combo = GTK_COMBO_BOX(dlg->savedChoice->GetHandle());
    gtk_combo_box_popup(combo);
    RunPendingEvents(300);
    SaveScreenshot("conn_dlg_long_list");
    gtk_combo_box_popdown(combo);
    Choose(dlg.get(), 1999);
    EXPECT_EQ(dlg->savedChoice->GetStringSelection(), "profile 1999");
    EXPECT_EQ(dlg->hostText->GetValue(), "host-1999");
    dlg->Hide();
}

// Answers a message box with OK and keeps its text and parent.
class CaptureBoxAndParent : public wxExpectModalBase<wxMessageDialog, CaptureBoxAndParent> {
public:
    // Both pointers are borrowed and written when the box appears, so their targets must outlive
    // the wxTEST_DIALOG statement.
    CaptureBoxAndParent(ShownMessage* into, wxWindow** parent) : into(into), parent(parent) {}

protected:
    // The test hook calls this in place of showing the box, and the return value becomes the
    // result of its ShowModal. The method is const, so what it learns goes out through the two
    // pointers.
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        into->caption = dialog->GetTitle();
        into->message = dialog->GetMessage();
        // Raised with each box, so a test can wait for the first one by checking that times is
        // above 0.
        ++into->times;
        *parent = dialog->GetParent();
        return wxID_OK;
    }

private:
    ShownMessage* into;
    wxWindow** parent;
};

// Building the dialog must succeed with an empty list and raise no box, as the constructor runs
// outside the hook. The message comes once the dialog is shown and events are handled.
TEST_F(ConnDlgTest, UnreadableProfileFileIsToldAboveTheDialog)
{
    WriteFileBytes(dir.path + "/Orrery.ini", "not a profile file");
    auto dlg = NewDialog(NewSession());
    EXPECT_EQ(dlg->savedChoice->GetCount(), 0u);
    ShownMessage box;
    wxWindow* parent = nullptr;
    wxTEST_DIALOG(
        {
            dlg->Show();
            WaitUntil([&box] { return box.times > 0; }, 3000);
        },
        CaptureBoxAndParent(&box, &parent));
    EXPECT_EQ(box.times, 1);
    EXPECT_EQ(box.caption, "Message");
    EXPECT_TRUE(box.message.Contains("\"" + wxString::FromUTF8(dir.path) + "/Orrery.ini\""))
        << box.message;
    // With the dialog as its parent the box stays in front of it and cannot be hidden behind it.
    EXPECT_EQ(parent, dlg.get());
    dlg->Hide();
}

// Two of the five profiles have a field of 1 << 20 = 1048576 bytes and are left out. The last
// one's database name has 60 * 1024 = 61440 bytes, below the 64 KB limit of 65536, so it stays.
// With the 1000-character name, which is merely shortened for display, three entries remain.
TEST_F(ConnDlgTest, OverlongFieldsLeaveTheirProfileOutAndLongNamesAreCut)
{
    const std::string longName(1000, 'n');
    const std::string megabyte(1 << 20, 'h');
    WriteProfiles({{"first", "host-1", "u", "p", "1", ""},
                   {longName, "host-2", "u", "p", "2", ""},
                   {"huge host", megabyte, "u", "p", "3", ""},
                   {megabyte, "host-4", "u", "p", "4", ""},
                   {"last", "host-5", "u", "p", "5", std::string(60 * 1024, 'd')}});
    const std::string before = ReadFileBytes(dir.path + "/Orrery.ini");
    auto dlg = NewDialog(NewSession());
    ASSERT_EQ(dlg->savedChoice->GetCount(), 3u);
    EXPECT_EQ(dlg->savedChoice->GetString(0), "first");
    const wxString shown = dlg->savedChoice->GetString(1);
    EXPECT_LT(shown.length(), 300u);
    EXPECT_TRUE(shown.StartsWith(wxString('n', 100)));
    // The three bytes are the UTF-8 form of the ellipsis character, which marks the name as cut.
    EXPECT_TRUE(shown.EndsWith(wxString::FromUTF8("\xe2\x80\xa6"))) << shown;
    EXPECT_EQ(dlg->savedChoice->GetString(2), "last");

    ShownMessage box;
    wxWindow* parent = nullptr;
    wxTEST_DIALOG(
        {
            dlg->Show();
            WaitUntil([&box] { return box.times > 0; }, 3000);
            RunPendingEvents(100);
        },
        CaptureBoxAndParent(&box, &parent));
    // Both left-out profiles are reported in a single box. The 100 ms of events after the first
    // box give a second one time to turn up.
    EXPECT_EQ(box.times, 1);
    EXPECT_TRUE(box.message.Contains("\"huge host\"")) << box.message.Left(500);
    EXPECT_TRUE(box.message.Contains("64 KB"));
    EXPECT_LT(box.message.length(), 2000u) << "the overlong name is cut in the message too";

    // The long-named profile is still the profile it was.
    Choose(dlg.get(), 1);
    // The shortened label no longer equals the profile's name, so the choice has to find its
    // profile by position. Positions count listed profiles alone: index 2 is "last" with port 5,
    // though it is fifth in the file.
    EXPECT_EQ(dlg->hostText->GetValue(), "host-2");
    Choose(dlg.get(), 2);
    EXPECT_EQ(dlg->portText->GetValue(), "5");
    dlg->Hide();
    // Leaving a profile out of the list must not remove it from the file.
    EXPECT_EQ(ReadFileBytes(dir.path + "/Orrery.ini"), before);
}

// The same save is answered first with No and then with Yes, so the second half starts from the
// untouched old profile.
TEST_F(ConnDlgTest, SavingUnderAnExistingNameAsksFirst)
{
    const TestServer& server = TestServerParams();
    savedNames = {"dup"};
    SaveProfile("dup", "old-host", "old-user", "old-password", "1", "");
    // The store is written in the background. Without this wait the old password might not be
    // there yet when the test compares it.
    ASSERT_TRUE(WaitForPasswordStores());
    const std::string before = ReadFileBytes(dir.path + "/Orrery.ini");
    const auto question = [] {
        return ExpectBox("A profile named dup exists. Replace it?", "Save profile", wxID_NO);
    };

    // No: nothing connected, nothing saved; the dialog stays for another name.
    DbSession* session = NewSession();
    auto dlg = NewDialog(session);
    int result = 0;
    // The hooks are used up in order: the first presses Save & Connect in the dialog, the second
    // answers the question that this raises.
    wxTEST_DIALOG(result = dlg->ShowModal(),
                  wxExpectModal<ConnDlg>(ConnDlgAction::SaveAndConnect).TestServer().SaveAs("dup"),
                  question());
    EXPECT_EQ(result, wxID_CANCEL);
    // A null handle shows that the question is asked before connecting, so a No costs no login.
    EXPECT_EQ(session->handle, nullptr);
    EXPECT_EQ(ReadFileBytes(dir.path + "/Orrery.ini"), before);
    EXPECT_EQ(KeyringPassword("dup"), "old-password");

    // Yes: one profile of that name, with the new values and password.
    session = NewSession();
    // The new dialog is built before the assignment destroys the old one. The first session stays
    // with the fixture and is freed in TearDown.
    dlg = NewDialog(session);
    wxTEST_DIALOG(result = dlg->ShowModal(),
                  wxExpectModal<ConnDlg>(ConnDlgAction::SaveAndConnect).TestServer().SaveAs("dup"),
                  ExpectBox("A profile named dup exists. Replace it?", "Save profile", wxID_YES));
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(WaitForPasswordStores());
    auto next = NewDialog(NewSession());
    // A count of 1 shows that the old entry was replaced and not joined by a second one of the
    // same name.
    ASSERT_EQ(next->profiles.size(), 1u);
    EXPECT_EQ(next->profiles[0]->ip, Utf8(server.host));
    EXPECT_EQ(KeyringPassword("dup"), server.password);
}

TEST_F(ConnDlgTest, PortOutsideOneTo65535IsRefused)
{
    const TestServer& server = TestServerParams();
    const wxString refusal = "The port must be a number from 1 to 65535, or empty for the default port.";
    struct Case {
        wxString port;
        bool refused;
    };
    // Empty means the default port: a connect is tried (127.0.0.1 has no
    // server there, or not ours), so its box is the library's, not the refusal.
    const Case cases[] = {
        {wxString::Format("%u", server.port), false},
        {"", false},
        {"0", true},
        {"65536", true},
        {"-1", true},
        {"abc", true},
        {"3306x", true},
        {" 3306", true},
        {"+3306", true},
        {"99999999999", true},
    };
    // The refused texts include some a lenient number parser would accept: "3306x" starts with
    // digits, " 3306" and "+3306" read as 3306, and 99999999999 does not fit in 32 bits. 65536 is
    // the first value past the top of the range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.utf8_string());
        DbSession* session = NewSession();
        auto dlg = NewDialog(session);
        dlg->hostText->ChangeValue(Utf8(server.host));
        dlg->portText->ChangeValue(c.port);
        dlg->userText->ChangeValue(Utf8(server.user));
        dlg->pwdText->ChangeValue(Utf8(server.password));
        ShownMessage box;
        if (c.port.empty()) {
            wxTEST_DIALOG(Click(dlg.get(), ID_CONN_CONNECT), CaptureMessage(&box));
            // The outcome for the default port depends on the machine, so the text is checked just
            // for not being the refusal.
            EXPECT_NE(box.message, refusal);
            continue;
        }
        if (!c.refused) {
            Click(dlg.get(), ID_CONN_CONNECT);
            EXPECT_EQ(dlg->GetReturnCode(), wxID_OK);
            continue;
        }
        wxTEST_DIALOG(Click(dlg.get(), ID_CONN_CONNECT), CaptureMessage(&box));
        EXPECT_EQ(box.message, refusal);
        EXPECT_EQ(box.caption, "Message");
        EXPECT_NE(dlg->GetReturnCode(), wxID_OK);
        // The port is checked before a connect starts, so the session still has no handle.
        EXPECT_EQ(session->handle, nullptr);
        EXPECT_EQ(dlg->portText->GetValue(), c.port);
    }
}

// The fields hold a working login when the dialog is closed, so the null handle shows that closing
// does not connect on the way out.
TEST_F(ConnDlgTest, ClosingGivesCancelAndLeavesTheHandleUnconnected)
{
    DbSession* session = NewSession();
    auto dlg = NewDialog(session);
    int result = 0;
    wxTEST_DIALOG(result = dlg->ShowModal(),
                  wxExpectModal<ConnDlg>(ConnDlgAction::Close).TestServer());
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(session->name, "");
    EXPECT_EQ(session->handle, nullptr);

    // The close box of a shown dialog goes through the toolkit's close handling.
    // (Let the window map first: a map notice arriving after the hide shows it again.)
    dlg->Show();
    RunPendingEvents();
    // Close returns true when no handler vetoed it. It hides this dialog without deleting it, so
    // the unique_ptr still owns it.
    EXPECT_TRUE(dlg->Close());
    RunPendingEvents();
    EXPECT_FALSE(dlg->IsShown());
}

// A window whose timer must keep ticking: the longest gap allowed, where a
// window waiting on the server stops for the whole wait.
constexpr long long longestTickGapMs = 100;

// A loopback listener whose connections the system accepts and nobody
// answers, as a server that never greets; port 0 when it could not be made.
struct SilentListener {
    SilentListener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && ::listen(fd, 4) == 0)
            port = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        if (fd >= 0)
            ::close(fd);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int fd = -1;
    unsigned int port = 0;
};

// Leaves a pending connect in three ways. Cancel and Escape return to the form, while the close
// box ends the dialog. In each case the attempt must be dropped at once, although the server is
// still paused.
TEST_F(ConnDlgTest, ConnectingToAServerThatDoesNotAnswerCanBeLeftAtOnce)
{
    struct Case {
        const char* how;
        std::function<void(ConnDlg*)> leave;
        bool dialogEnds;
    };
    const std::vector<Case> cases = {
        {"Cancel", [](ConnDlg* dlg) { Click(dlg, ID_CONN_CANCEL); }, false},
        {"Escape",
         [](ConnDlg* dlg) {
             // Sent as a char hook event to the dialog itself, so the test does not depend on
             // which control has the keyboard focus.
             wxKeyEvent escape(wxEVT_CHAR_HOOK);
             escape.m_keyCode = WXK_ESCAPE;
             escape.SetEventObject(dlg);
             dlg->ProcessWindowEvent(escape);
         },
         false},
        {"the close box", [](ConnDlg* dlg) { dlg->Close(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        DbSession* session = NewSession();
        auto dlg = NewDialog(session);
        dlg->Show();
        RunPendingEvents(50);
        TypeTestServer(dlg.get());
        long long gap = 0;
        {
            WindowThreadCheck check;
            TickWatch ticks;
            // Much longer than the 300 ms below, so the connect is still waiting when the dialog
            // is left. As the last of the three objects it is destroyed first, which ends the
            // pause before the two watchers go.
            ServerPause pause(5000);
            // The click is sent by hand because the fixture's Click would wait for the connect to
            // end, and this test needs it still running.
            wxCommandEvent click(wxEVT_BUTTON, ID_CONN_CONNECT);
            click.SetEventObject(dlg->FindWindow(ID_CONN_CONNECT));
            dlg->FindWindow(ID_CONN_CONNECT)->GetEventHandler()->ProcessEvent(click);
            RunPendingEvents(300);
            ASSERT_TRUE(dlg->Connecting());
            wxWindow* connect = dlg->FindWindow(ID_CONN_CONNECT);
            wxWindow* cancel = dlg->FindWindow(ID_CONN_CANCEL);
            ASSERT_NE(cancel, nullptr);
            EXPECT_TRUE(cancel->IsShown());
            // Right of "Connect!" and next after it in the tab order.
            EXPECT_GT(cancel->GetPosition().x, connect->GetPosition().x);
            EXPECT_EQ(cancel->GetPosition().y, connect->GetPosition().y);
            EXPECT_EQ(connect->GetNextSibling(), cancel);
            EXPECT_FALSE(dlg->FindWindow(ID_CONN_CONNECT)->IsEnabled());
            EXPECT_FALSE(dlg->hostText->IsEnabled());
            EXPECT_EQ(dlg->FindWindow(ID_CONN_STATUS)->GetLabel(), "Connecting...");
            // Read before the screenshot, which holds up the window's thread for reasons unrelated
            // to the server. Restart then drops that delay from the second measurement.
            gap = ticks.LongestGapMs();
            if (c.dialogEnds) {
                SaveScreenshot("conn_dlg_connecting");
                ticks.Restart();
            }

            c.leave(dlg.get());
            // At once, the server still paused.
            EXPECT_FALSE(dlg->Connecting());
            EXPECT_EQ(dlg->IsShown(), !c.dialogEnds);
            EXPECT_FALSE(dlg->FindWindow(ID_CONN_CANCEL)->IsShown());
            EXPECT_TRUE(dlg->FindWindow(ID_CONN_CONNECT)->IsEnabled());
            EXPECT_TRUE(dlg->hostText->IsEnabled());
            EXPECT_EQ(dlg->FindWindow(ID_CONN_STATUS)->GetLabel(), "");
            // With the server answering again, the dropped attempt could now complete. The 500 ms
            // that follow would let a late result reach the session or the dialog.
            pause.Resume();
            // The abandoned attempt delivers nothing later.
            RunPendingEvents(500);
            // The longer of the two measurements counts, so a stall either before or after leaving
            // fails the test.
            gap = std::max(gap, ticks.LongestGapMs());
        }
        EXPECT_EQ(session->handle, nullptr);
        EXPECT_EQ(session->name, "");
        EXPECT_NE(dlg->GetReturnCode(), wxID_OK);
        EXPECT_LT(gap, longestTickGapMs);
        if (!c.dialogEnds) {
            // The dialog connects as before once the server answers.
            Click(dlg.get(), ID_CONN_CONNECT);
            // Dialog and session are the ones used for the abandoned attempt, so a leftover of it
            // would show here.
            EXPECT_EQ(dlg->GetReturnCode(), wxID_OK);
            EXPECT_EQ(QueryValue(session->handle, "select database()"), TestServerParams().db);
        }
    }
}

TEST_F(ConnDlgTest, AServerThatNeverGreetsFailsAfterTheConnectTimeout)
{
    const SilentListener listener;
    ASSERT_NE(listener.port, 0u);

    DbSession* session = NewSession();
    auto dlg = NewDialog(session);
    dlg->Show();
    TypeTestServer(dlg.get(), listener.port);
    ShownMessage box;
    long long gap = 0;
    wxStopWatch watch;
    {
        WindowThreadCheck check;
        TickWatch ticks;
        wxTEST_DIALOG(Click(dlg.get(), ID_CONN_CONNECT), CaptureMessage(&box));
        gap = ticks.LongestGapMs();
    }
    EXPECT_GE(watch.Time(), (connectTimeoutSeconds - 1) * 1000L);
    EXPECT_EQ(box.times, 1);
    EXPECT_EQ(box.caption, "Message");
    EXPECT_TRUE(box.message.StartsWith("Lost connection")) << box.message;
    EXPECT_EQ(session->handle, nullptr);
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_TRUE(dlg->FindWindow(ID_CONN_CONNECT)->IsEnabled());
    EXPECT_LT(gap, longestTickGapMs);
}

// ssh's notices (touch the key...) reach the status line of the dialog that
// is connecting, whatever other dialog is open: not a field of the TLS dialog.
TEST_F(ConnDlgTest, SshNoticesReachTheConnectingDialogsStatusLine)
{
    // The connect lasts until it is cancelled.
    const SilentListener listener;
    ASSERT_NE(listener.port, 0u);

    // Made first, so searched first.
    auto tls = std::make_unique<TlsDlg>(nullptr, TlsMode::Verified, "/etc/orrery/ca.pem");
    tls->Show();
    auto dlg = NewDialog(NewSession());
    dlg->Show();
    RunPendingEvents(50);
    TypeTestServer(dlg.get(), listener.port);
    wxCommandEvent click(wxEVT_BUTTON, ID_CONN_CONNECT);
    click.SetEventObject(dlg->FindWindow(ID_CONN_CONNECT));
    dlg->FindWindow(ID_CONN_CONNECT)->GetEventHandler()->ProcessEvent(click);
    RunPendingEvents(50);
    ASSERT_TRUE(dlg->Connecting());

    const std::string notice = "Confirm user presence for key ED25519-SK SHA256:q4DqYv2o";
    ShowSshNotice(notice);
    EXPECT_EQ(dlg->FindWindow(ID_CONN_STATUS)->GetLabel(), Utf8(notice));
    EXPECT_EQ(tls->caText->GetValue(), "/etc/orrery/ca.pem");
    EXPECT_EQ(tls->modeBox->GetLabel(), "Encryption");

    Click(dlg.get(), ID_CONN_CANCEL);
    tls->Hide();
}

}  // namespace
