// SSH in the connection dialog, the SSH dialog, ssh's questions in the
// program's own dialog, and the profile file, through the test script's
// OpenSSH servers to the test server.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "connect/conn_dlg.h"
#include "connect/profile_file.h"
#include "connect/ssh_dlg.h"
#include "connect/ssh_prompt_dlg.h"
#include "db/connect_params.h"
#include "db/connect_server.h"
#include "db/db_session.h"
#include "db/query_batch.h"
#include "tests/connect/connect_test_support.h"
#include "tests/support/conn_dlg_expect.h"
#include "tests/support/ssh_dlg_expect.h"
#include "tests/support/ssh_test_env.h"
#include "tests/support/test_server.h"
#include "tests/support/tls_dlg_expect.h"
#include "ui/window_ids.h"

namespace {

// Drives the dialogs through button events and scripted modal answers, then checks what they
// return, save and start. The first three tests need no server and run tables of cases through
// SshDlg, SshPromptDlg and the pair SaveProfile() and LoadProfiles(). The tests on SshConnDlgTest
// connect through ssh processes and are skipped when SshTestServersParams() gives null. That
// fixture owns the sessions and ends each one, handle first and tunnel second, before it checks
// that no ssh is left running. Tests wait with WaitForPasswordStores() before they read the
// profile file's text or the keyring.
void Click(wxWindow* dlg, int id)
{
    wxWindow* button = dlg->FindWindow(id);
    // ASSERT_NE may stand only in a function that returns void. When it fails it leaves Click()
    // alone, and the calling test runs on with the failure recorded.
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    // ProcessEvent() runs the handler before it returns, so a message box opened by the click is
    // shown and answered inside this call.
    button->GetEventHandler()->ProcessEvent(click);
}

TEST(SshDlgTest, ShowsTheSettingsAndRefusesTextsSshWouldReadAsOptions)
{
    SshDlg dlg(nullptr, SshSettings{"db-inner", "bastion", "/keys/id"});
    EXPECT_EQ(dlg.GetTitle(), "SSH");
    EXPECT_EQ(dlg.destinationText->GetValue(), "db-inner");
    EXPECT_EQ(dlg.jumpHostsText->GetValue(), "bastion");
    EXPECT_EQ(dlg.identityText->GetValue(), "/keys/id");
    // Shown without a modal loop, so an accepted OK just hides the dialog, and IsShown() in the
    // loop below tells acceptance from refusal.
    dlg.Show();
    RunPendingEvents();
    SaveScreenshot("ssh_dlg");

    struct Case {
        const char* destination;
        const char* jumps;
        const char* refusal;  // "" when OK ends the dialog
    };
    // The accepted case has to stay last: it hides the dialog, while every refused case expects it
    // still on screen. Its texts are also the ones GetSettings() is checked for after the loop.
    const std::vector<Case> cases = {
        {"-oProxyCommand=touch /tmp/x", "", "The SSH destination must not start with \"-\" or hold blanks."},
        {"db-inner", "a,-oProxyCommand=x", "Each jump host must be"},
        {"", "bastion", "Jump hosts and an identity file need an SSH destination."},
        {"  me@db.example.com:2222 ", " a,b ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        dlg.destinationText->ChangeValue(c.destination);
        dlg.jumpHostsText->ChangeValue(c.jumps);
        // Only the case without a destination gets an identity file, so it breaks the rule with
        // both of the fields that need a destination. In the other cases the field is empty and
        // cannot be the cause of a refusal.
        dlg.identityText->ChangeValue(std::string(c.destination).empty() ? "/k" : "");
        ShownMessage box;
        if (*c.refusal) {
            wxTEST_DIALOG(Click(&dlg, wxID_OK), CaptureMessage(&box));
            EXPECT_EQ(box.caption, "SSH");
            // Only the start is compared, so a case may give just the first words of its message,
            // as the one for jump hosts does.
            EXPECT_TRUE(box.message.StartsWith(c.refusal)) << box.message;
            EXPECT_TRUE(dlg.IsShown());
        } else {
            Click(&dlg, wxID_OK);
            EXPECT_FALSE(dlg.IsShown());
        }
    }
    const SshSettings settings = dlg.GetSettings();
    EXPECT_EQ(settings.destination, "me@db.example.com:2222");
    EXPECT_EQ(settings.jumpHosts, "a,b");
}

TEST(SshPromptDlgTest, SecretsAreTypedHiddenAndHostKeyQuestionsAnsweredYesOrNo)
{
    struct Case {
        SshPrompt::Kind kind;
        const char* text;
        bool yesNo;
    };
    const std::vector<Case> cases = {
        {SshPrompt::Secret, "Enter passphrase for key '/home/me/.ssh/id_ed25519': ", false},
        {SshPrompt::Secret,
         "The authenticity of host '[127.0.0.1]:2222 ([127.0.0.1]:2222)' can't be established.\n"
         "ED25519 key fingerprint is SHA256:1Fk5EzEfN+tp2m5k8/66sfCDFGy45Et3pYsoyOsEibk.\n"
         "This key is not known by any other names.\n"
         "Are you sure you want to continue connecting (yes/no/[fingerprint])? ",
         true},
        {SshPrompt::Confirm, "Allow use of key /home/me/.ssh/id_ed25519?", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SshPrompt prompt;
        prompt.kind = c.kind;
        prompt.text = c.text;
        prompt.destination = "db-inner";
        SshPromptDlg dlg(nullptr, prompt);
        EXPECT_EQ(dlg.GetTitle(), "SSH: db-inner");
        EXPECT_EQ(dlg.questionText->GetLabel(), wxString::FromUTF8(c.text).Strip(wxString::trailing));
        EXPECT_EQ(dlg.AsksYesNo(), c.yesNo);
        EXPECT_EQ(dlg.FindWindow(wxID_YES) != nullptr, c.yesNo);
        EXPECT_EQ(dlg.FindWindow(wxID_NO) != nullptr, c.yesNo);
        EXPECT_EQ(dlg.answerText != nullptr, !c.yesNo);
        if (dlg.answerText) {
            EXPECT_TRUE(dlg.answerText->HasFlag(wxTE_PASSWORD));
            EXPECT_EQ(dlg.rememberBox->GetLabel(), "Remember");
            EXPECT_FALSE(dlg.Remember());
        }
        dlg.Show();
        RunPendingEvents();
        SaveScreenshot("ssh_prompt_" + std::to_string(++n));
        dlg.Hide();
    }
    EXPECT_EQ(SshSecretAccount("root@127.0.0.1's password: "), "ssh: root@127.0.0.1's password:");

    // After ssh refused the kept answer: said, and "Remember" already ticked.
    SshPrompt again;
    again.text = cases[0].text;
    again.destination = "db-inner";
    SshPromptDlg refused(nullptr, again, true);
    ASSERT_NE(refused.refusedText, nullptr);
    EXPECT_EQ(refused.refusedText->GetLabel(), "The remembered answer was refused, and is forgotten.");
    EXPECT_TRUE(refused.Remember());
    refused.Show();
    RunPendingEvents();
    SaveScreenshot("ssh_prompt_refused");
    refused.Hide();
}

TEST(SshProfileTest, SshAttributesAreWrittenOnlyForATunnelAndReadBack)
{
    // SaveProfile() is given no directory, yet the file is read from dir.path below, so this
    // object has to exist before the first save.
    TempWorkDir dir;
    struct Case {
        const char* name;
        SshSettings ssh;
        const char* attrs;  // what follows db="" in the file
    };
    // An empty setting leaves its attribute out, as "alias" shows for the jump hosts and the
    // identity file. The path in "all" holds a blank, an ampersand and quotes: the blank stays,
    // and the others must be escaped.
    const std::vector<Case> cases = {
        {"direct", {"", "", ""}, ""},
        {"alias", {"db-inner", "", ""}, " ssh=\"db-inner\""},
        {"all", {"me@h:2222", "j1,me@j2", "/k/a&b \"c\".key"},
         " ssh=\"me@h:2222\" ssh_jump=\"j1,me@j2\" ssh_identity=\"/k/a&amp;b &quot;c&quot;.key\""},
    };
    std::string expected;
    for (const Case& c : cases) {
        SaveProfile(c.name, "127.0.0.1", "u", "", "3306", "", TlsMode::Off, wxString(), c.ssh);
        // A newly saved profile goes to the top of the file, so each expected line is put in front
        // of the earlier ones. After three saves the order is all, alias, direct.
        expected = std::string("  <Conf name=\"") + c.name +
                   "\" ip=\"127.0.0.1\" user=\"u\" pwd=\"\" port=\"3306\" db=\"\"" + c.attrs + "/>\n" + expected;
    }
    WaitForPasswordStores();
    EXPECT_EQ(ReadFileBytes(dir.path + "/Orrery.ini"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml>\n" + expected + "</xml>\n");

    auto* frame = new wxFrame(nullptr, wxID_ANY, "profiles");
    auto* choice = new wxChoice(frame, wxID_ANY);
    ProfileList list;
    LoadProfiles(choice, list);
    // Fatal, because the loop below indexes the list by the number of cases.
    ASSERT_EQ(list.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // The file holds the newest profile first, so the cases are walked backwards: with three
        // cases, i = 0 reads cases[2], "all", and i = 2 reads cases[0], "direct".
        const Case& c = cases[cases.size() - 1 - i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list[i]->ssh.destination, c.ssh.destination);
        EXPECT_EQ(list[i]->ssh.jumpHosts, c.ssh.jumpHosts);
        EXPECT_EQ(list[i]->ssh.identityFile, c.ssh.identityFile);
    }
    // Destroying the frame also deletes the choice, which is its child.
    frame->Destroy();
    for (const Case& c : cases)
        ForgetPassword(c.name);
}

class SshConnDlgTest : public SshServersTest {
protected:
    void TearDown() override
    {
        for (auto& session : sessions) {
            CloseHandle(session->handle);
            session->facts.tunnel.reset();
        }
        for (const wxString& name : forget)
            ForgetPassword(name);
        LeaveNoSsh();
    }

    // The returned pointer stays good when more sessions are added: the vector moves the
    // unique_ptrs, not the DbSession objects. The fixture keeps ownership.
    DbSession* NewSession()
    {
        sessions.push_back(std::make_unique<DbSession>());
        return sessions.back().get();
    }

    std::unique_ptr<ConnDlg> NewDialog(DbSession* session)
    {
        return std::make_unique<ConnDlg>(session, wxID_ANY, "Orrery", wxDefaultPosition, wxSize(400, 300),
                                         wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    }

    // The test server's host and port as the SSH hosts see them: the same.
    wxExpectModal<ConnDlg> Answer(ConnDlgAction action) const
    {
        return wxExpectModal<ConnDlg>(action).TestServer();
    }

    TempWorkDir dir;
    std::vector<std::unique_ptr<DbSession>> sessions;
    // Keyring entries to remove at the end. Tests add a name before the step that stores it, so a
    // fatal check in between cannot leave the entry behind.
    std::vector<wxString> forget;
};

TEST_F(SshConnDlgTest, SaveAndConnectGoesThroughTheTunnelAndTheProfileKeepsIt)
{
    DbSession* session = NewSession();
    auto dlg = NewDialog(session);
    int result = 0;
    forget.push_back("via-inner");
    // The expected dialogs are listed in the order they open: the connection dialog, then the SSH
    // dialog opened from it, which fills in the destination.
    wxTEST_DIALOG(result = dlg->ShowModal(),
                  Answer(ConnDlgAction::SaveAndConnect).SaveAs("via-inner").WithSshDialog(),
                  wxExpectModal<SshDlg>(SshSettings{"db-inner", "", ""}));
    ASSERT_EQ(result, wxID_OK);
    ASSERT_NE(session->facts.tunnel, nullptr);
    EXPECT_EQ(session->facts.tunnel->Target().destination, "db-inner");
    // The database client is pointed at the tunnel's local socket, while the SSH settings stay in
    // the same parameters next to it.
    EXPECT_EQ(session->facts.params.unixSocket, session->facts.tunnel->SocketPath());
    EXPECT_EQ(session->facts.params.ssh.destination, "db-inner");
    // A tunnel object alone proves little; an answer from the server shows that the handle works
    // through it.
    EXPECT_EQ(QueryValue(session->handle, "SELECT 6 * 7"), "42");
    EXPECT_EQ(dlg->FindWindow(ID_CONN_SSH)->GetToolTipText(), "Through SSH: db-inner");
    WaitForPasswordStores();
    // The match runs from db= to the closing "/>", so it also proves that no jump host, identity
    // file or TLS attribute was written.
    EXPECT_NE(ReadFileBytes(dir.path + "/Orrery.ini").find(" db=\"" + TestServerParams().db + "\" ssh=\"db-inner\"/>"),
              std::string::npos)
        << ReadFileBytes(dir.path + "/Orrery.ini");

    // The saved profile brings its tunnel back.
    DbSession* again = NewSession();
    // The first session is still open here, so two tunnels to the same host have to work side by
    // side.
    auto second = NewDialog(again);
    wxTEST_DIALOG(result = second->ShowModal(), wxExpectModal<ConnDlg>(ConnDlgAction::Connect).Saved("via-inner"));
    ASSERT_EQ(result, wxID_OK);
    EXPECT_EQ(second->ssh.destination, "db-inner");
    ASSERT_NE(again->facts.tunnel, nullptr);
    EXPECT_EQ(QueryValue(again->handle, "SELECT 1"), "1");
}

TEST_F(SshConnDlgTest, FailuresNameTheStepAndSaveNothing)
{
    struct Case {
        const char* destination;
        std::string start;
    };
    // The two cases fail at different stages: the first once ssh is asked to forward, the second
    // during login, where the question is cancelled.
    const std::vector<Case> cases = {
        {"db-noforward", "The SSH host db-noforward refused to forward to 127.0.0.1:"},
        {"db-password", "The SSH login to db-password was cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        DbSession* session = NewSession();
        auto dlg = NewDialog(session);
        dlg->ssh.destination = c.destination;
        ShownMessage box;
        int result = 0;
        // db-password asks for a password: Cancel.
        if (std::string(c.destination) == "db-password") {
            wxTEST_DIALOG(result = dlg->ShowModal(), Answer(ConnDlgAction::SaveAndConnect).SaveAs("failed"),
                          wxExpectModal<SshPromptDlg>(wxID_CANCEL), CaptureMessage(&box));
        } else {
            wxTEST_DIALOG(result = dlg->ShowModal(), Answer(ConnDlgAction::SaveAndConnect).SaveAs("failed"),
                          CaptureMessage(&box));
        }
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_EQ(box.caption, "Message");
        EXPECT_TRUE(box.message.StartsWith(c.start)) << box.message;
        EXPECT_EQ(session->handle, nullptr);
        EXPECT_FALSE(wxFileExists("Orrery.ini"));
        // Checked for each case while the session still exists, so a failed attempt must clean up
        // its ssh itself and not leave that to TearDown().
        EXPECT_TRUE(RunningSshProcesses().empty());
    }
}

TEST_F(SshConnDlgTest, SshsQuestionsComeToTheProgramsDialogAndRememberKeepsThePassphrase)
{
    // A known_hosts of its own, empty: the host key is asked about first.
    SshTestPath unknownHosts(*servers, SshConfigWithKnownHosts(*servers, "dialog", ""));
    // This must equal ssh's prompt to the letter, trailing blank included, since the keyring name
    // is made from it.
    const std::string keyQuestion = "Enter passphrase for key '" + servers->dir + "/passphrase_key': ";
    forget.push_back(SshSecretAccount(keyQuestion));
    // A passphrase left over from an earlier run would be used without asking, and the prompt
    // expected below would never open.
    ForgetPassword(SshSecretAccount(keyQuestion));

    auto hostKey = std::make_shared<SeenSshPrompt>();
    auto passphrase = std::make_shared<SeenSshPrompt>();
    DbSession* session = NewSession();
    auto dlg = NewDialog(session);
    dlg->ssh.destination = "db-passphrase";
    int result = 0;
    // Three dialogs in a fixed order: the connection dialog, the host key question answered Yes,
    // and the passphrase typed with "Remember" ticked. The two Seen objects are filled as their
    // prompts open and are read after ShowModal() has returned.
    wxTEST_DIALOG(result = dlg->ShowModal(), Answer(ConnDlgAction::Connect),
                  wxExpectModal<SshPromptDlg>(wxID_YES, hostKey),
                  wxExpectModal<SshPromptDlg>(wxString::FromUTF8(servers->passphrase), true, passphrase));
    ASSERT_EQ(result, wxID_OK);
    EXPECT_EQ(hostKey->title, "SSH: db-passphrase");
    EXPECT_TRUE(hostKey->yesNo);
    EXPECT_TRUE(hostKey->question.StartsWith("The authenticity of host '[127.0.0.1]:")) << hostKey->question;
    EXPECT_TRUE(hostKey->question.Contains("ED25519 key fingerprint is SHA256:")) << hostKey->question;
    EXPECT_FALSE(passphrase->yesNo);
    EXPECT_EQ(passphrase->question, wxString::FromUTF8(keyQuestion).Strip(wxString::trailing));
    ASSERT_TRUE(WaitForPasswordStores());
    EXPECT_EQ(KeyringPassword(SshSecretAccount(keyQuestion)), servers->passphrase);
    EXPECT_EQ(QueryValue(session->handle, "SELECT 1"), "1");

    // The next connection asks nothing: the host is known, the passphrase kept.
    DbSession* again = NewSession();
    auto second = NewDialog(again);
    second->ssh.destination = "db-passphrase";
    // Only the connection dialog is expected, so a prompt opening here would fail the test.
    wxTEST_DIALOG(result = second->ShowModal(), Answer(ConnDlgAction::Connect));
    ASSERT_EQ(result, wxID_OK);
    EXPECT_NE(again->facts.tunnel, nullptr);
}

// Verified TLS through a tunnel checks the certificate against the host as
// typed (the SSH host's view of the server), not the name of the local socket;
// the stop connection made from the connection's parameters does the same.
TEST_F(SshConnDlgTest, VerifiedTlsThroughATunnelChecksTheTypedHost)
{
    const TlsTestServer* tls = TlsTestServerParams();
    ASSERT_NE(tls, nullptr);
    const TestServer& server = TestServerParams();
    struct Case {
        const char* host;
        std::string ca;
        unsigned int port;
        const char* error;  // the start of the "Message" box's text, "" to connect
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", tls->ca, tls->port, ""},
        {"127.0.0.1", tls->wrongCa, tls->port, "TLS/SSL error: self-signed certificate in certificate chain"},
        // The certificate names 127.0.0.1 only.
        {"localhost", tls->ca, tls->port, "TLS/SSL error: the server's certificate is not valid for localhost"},
        {"127.0.0.1", tls->ca, server.port, "TLS/SSL error: SSL is required, but the server does not support it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.ca + " " + std::to_string(c.port));
        DbSession* session = NewSession();
        auto dlg = NewDialog(session);
        dlg->ssh.destination = "db-bastion";
        auto answer = Answer(ConnDlgAction::Connect)
                          .Host(c.host)
                          .Port(wxString::Format("%u", c.port))
                          .Db("")
                          .WithTlsDialog();
        auto tlsAnswer = wxExpectModal<TlsDlg>(TlsMode::Verified).CaFile(wxString::FromUTF8(c.ca));
        ShownMessage box;
        int result = 0;
        if (*c.error) {
            wxTEST_DIALOG(result = dlg->ShowModal(), answer, tlsAnswer, CaptureMessage(&box));
            EXPECT_EQ(result, wxID_CANCEL);
            EXPECT_TRUE(box.message.StartsWith(c.error)) << box.message;
            EXPECT_EQ(session->handle, nullptr);
            continue;
        }
        wxTEST_DIALOG(result = dlg->ShowModal(), answer, tlsAnswer);
        ASSERT_EQ(result, wxID_OK) << box.message;
        ASSERT_NE(session->facts.tunnel, nullptr);
        EXPECT_NE(QueryValue(session->handle, "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
                                              "WHERE VARIABLE_NAME = 'Ssl_cipher'"),
                  "");
        MYSQL* stop = NewHandle();
        EXPECT_NE(ConnectWithParams(stop, session->facts.params), nullptr) << StatusText(stop).utf8_string();
        CloseHandle(stop);
    }
}

// "Remember" keeps only what ssh accepted: the keyring is written once the
// tunnel is up, never for a failed login, and a kept answer ssh refuses is
// cleared and asked for again.
TEST_F(SshConnDlgTest, RememberKeepsOnlyAnAnswerSshAccepted)
{
    struct Typed {
        const char* answer;  // null presses Cancel
        bool remember;
    };
    struct Case {
        const char* name;
        const char* destination;
        const char* kept;  // in the keyring before, null for nothing
        std::vector<Typed> typed;
        bool connects;
        bool refusedNote;  // the first dialog says the kept answer was refused
    };
    const char* const right = "<passphrase>";  // stands for the real one
    const std::vector<Case> cases = {
        {"mistyped, then right", "db-passphrase", nullptr, {{"wrong-1", true}, {right, true}}, true, false},
        {"mistyped, then cancelled", "db-passphrase", nullptr, {{"wrong-1", true}, {nullptr, false}}, false,
         false},
        {"password refused", "db-password", nullptr, {{"wrong-2", true}}, false, false},
        {"kept one refused, right typed", "db-passphrase", "stale", {{right, true}}, true, true},
        {"kept one refused, cancelled", "db-passphrase", "stale", {{nullptr, false}}, false, true},
    };
    const wxString keyAccount =
        SshSecretAccount("Enter passphrase for key '" + servers->dir + "/passphrase_key': ");
    forget.push_back(keyAccount);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetPassword(keyAccount);
        if (c.kept)
            SetKeyringPassword(keyAccount, c.kept);
        DbSession* session = NewSession();
        auto dlg = NewDialog(session);
        dlg->ssh.destination = c.destination;

        std::vector<std::shared_ptr<SeenSshPrompt>> seen;
        std::vector<std::unique_ptr<wxModalExpectation>> expectations;
        expectations.push_back(std::make_unique<wxExpectModal<ConnDlg>>(Answer(ConnDlgAction::Connect)));
        for (const Typed& t : c.typed) {
            seen.push_back(std::make_shared<SeenSshPrompt>());
            if (!t.answer)
                expectations.push_back(std::make_unique<wxExpectModal<SshPromptDlg>>(wxID_CANCEL, seen.back()));
            else
                expectations.push_back(std::make_unique<wxExpectModal<SshPromptDlg>>(
                    wxString::FromUTF8(t.answer == right ? servers->passphrase : t.answer), t.remember,
                    seen.back()));
        }
        ShownMessage box;
        if (!c.connects)
            expectations.push_back(std::make_unique<CaptureMessage>(&box));
        int result = 0;
        {
            wxTestingModalHook hook(__FILE__, __LINE__, __WXFUNCTION__);
            for (const auto& expectation : expectations)
                hook.AddExpectation(*expectation);
            result = dlg->ShowModal();
            hook.CheckUnmetExpectations();
        }
        EXPECT_EQ(result, c.connects ? wxID_OK : wxID_CANCEL) << box.message;
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0]->refusedNote, c.refusedNote);
        EXPECT_EQ(seen[0]->rememberTicked, c.refusedNote);
        if (!c.connects) {
            EXPECT_EQ(box.caption, "Message");
        }
        if (std::string(c.destination) == "db-password") {
            EXPECT_TRUE(box.message.StartsWith("SSH authentication to db-password failed")) << box.message;
        }

        // Whatever was typed, only the answer that opened the tunnel is kept.
        const wxString account = SshSecretAccount(seen[0]->question.utf8_string());
        const std::string expected = c.connects ? servers->passphrase : "<none>";
        WaitForPasswordStores();
        EXPECT_TRUE(WaitUntil([&] { return KeyringPassword(account) == expected; }, 3000))
            << KeyringPassword(account);
        RunPendingEvents(100);
        EXPECT_EQ(KeyringPassword(account), expected);
        if (account != keyAccount)
            ForgetPassword(account);
    }
}

TEST_F(SshConnDlgTest, CancelEndsTheTunnelBeingMadeAtOnce)
{
    // An SSH host that takes the connection and never says a word.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which lets the kernel pick a free one at bind(); getsockname() then
    // reads it back for the destination text.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections into the backlog without accept(), so ssh gets its
    // connection and then waits for a greeting that never comes.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string silent = "root@127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    DbSession* session = NewSession();
    auto dlg = NewDialog(session);
    // Shown without ShowModal(), because the test itself has to act while the attempt is running:
    // it keeps events flowing and clicks Cancel later.
    dlg->Show();
    RunPendingEvents(50);
    const TestServer& server = TestServerParams();
    dlg->hostText->ChangeValue(wxString::FromUTF8(server.host));
    dlg->portText->ChangeValue(wxString::Format("%u", server.port));
    dlg->userText->ChangeValue(wxString::FromUTF8(server.user));
    dlg->pwdText->ChangeValue(wxString::FromUTF8(server.password));
    dlg->ssh.destination = wxString::FromUTF8(silent);
    Click(dlg.get(), ID_CONN_CONNECT);
    ASSERT_TRUE(WaitUntil([] { return RunningSshProcesses().size() == 1; }, 10000));
    // Gives the attempt another 200 ms of event handling, to show that it is really pending and
    // has not just failed at the start.
    RunPendingEvents(200);
    ASSERT_TRUE(dlg->Connecting());
    const pid_t ssh = RunningSshProcesses()[0];
    SaveScreenshot("conn_dlg_ssh_connecting");

    Click(dlg.get(), ID_CONN_CANCEL);
    // Cancel during an attempt ends the attempt and not the dialog: the fields can be edited again
    // at once, while the ssh process gets up to two seconds to go.
    EXPECT_FALSE(dlg->Connecting());
    EXPECT_TRUE(dlg->hostText->IsEnabled());
    EXPECT_TRUE(WaitUntil([] { return RunningSshProcesses().empty(); }, 2000));
    EXPECT_TRUE(SshProcessGone(ssh));
    EXPECT_EQ(session->handle, nullptr);
    dlg->Hide();
    ::close(listener);
}

}  // namespace
