// TLS in the connection dialog, the TLS dialog and the profile file, against
// the test server (no TLS) and the TLS test server.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "connect/conn_dlg.h"
#include "connect/link_notice.h"
#include "connect/profile_file.h"
#include "connect/tls_dlg.h"
#include "db/connect_server.h"
#include "db/db_session.h"
#include "db/query_batch.h"
#include "tests/connect/connect_test_support.h"
#include "tests/support/conn_dlg_expect.h"
#include "tests/support/test_server.h"
#include "tests/support/tls_dlg_expect.h"
#include "ui/window_ids.h"

namespace {

// Follows a TLS mode and its CA file from the dialogs into the profile file, back out of it, and
// into a live connection. TlsProfileTest covers saving and loading without a server. The tests on
// TlsConnDlgTest are skipped when TlsTestServerParams() gives null; those that connect ask the
// server itself, through ServerSideCipher(), whether the session is encrypted. The fixtures remove
// the keyring entries their tests list and close the sessions they own. The TLS dialog and the
// notice about unencrypted links are tested on their own in between.
wxString Utf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// The cipher the server sees on the handle's session ("" in clear text).
std::string ServerSideCipher(MYSQL* handle)
{
    BatchPtr batch(RunBatch(handle, "SHOW STATUS LIKE 'Ssl_cipher'"));
    const ResultNode* node = batch->head;
    // Anything but one row of two columns comes back as a text that is not empty, so a failed
    // query cannot pass for a session in clear text.
    if (!node || node->kind != ResultRowSet || node->rows != 1 || node->cols != 2)
        return "<no answer>";
    // The cells ahead of the row take 0 and 1, one for each column. The row's own cells are then
    // 2, the variable's name, and 3, its value.
    const char* value = node->Cell(3);
    return value ? value : "<NULL>";
}

// Holds a frame with a choice for LoadProfiles() to fill, and a temporary directory for the
// profile file. Tests list the profile names they save in usedNames, so that TearDown() can remove
// the passwords.
class TlsProfileTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "profiles");
        choice = new wxChoice(frame, wxID_ANY);
    }
    void TearDown() override
    {
        for (const wxString& name : usedNames)
            ForgetPassword(name);
        // The choice is the frame's child and is deleted with it.
        frame->Destroy();
    }

    ProfileList Load()
    {
        ProfileList list;
        // The choice lives as long as the fixture, so entries from an earlier load are removed
        // first.
        choice->Clear();
        LoadProfiles(choice, list);
        return list;
    }

    TempWorkDir dir;
    wxFrame* frame = nullptr;
    wxChoice* choice = nullptr;
    std::vector<wxString> usedNames;
};

TEST_F(TlsProfileTest, TlsAttributesRoundTripAndStayAwayFromProfilesWithoutTls)
{
    struct Case {
        const char* name;
        TlsMode mode;
        wxString ca;
        wxString caRead;     // the CA file the saved profile gives back
        const char* attrs;   // what follows db="" in the file
    };
    // A CA file is kept only where the certificate is checked: "p-off" and "p-required" are given
    // one, yet nothing is written and an empty path comes back. "p-verify" has every character of
    // its path that needs escaping turned into an entity, and reads back unchanged.
    const std::vector<Case> cases = {
        {"p-off", TlsMode::Off, "/etc/ca.pem", "", ""},
        {"p-preferred", TlsMode::Preferred, "", "", " tls=\"preferred\""},
        {"p-required", TlsMode::Required, "/not/used.pem", "", " tls=\"required\""},
        {"p-verify", TlsMode::Verified, "/certs/a&b \"c\" <d>.pem", "/certs/a&b \"c\" <d>.pem",
         " tls=\"verify\" tls_ca=\"/certs/a&amp;b &quot;c&quot; &lt;d&gt;.pem\""},
        {"p-verify-system", TlsMode::Verified, "", "", " tls=\"verify\""},
    };
    std::string expected;
    for (const Case& c : cases) {
        usedNames.push_back(c.name);
        // The password "pw" is handed over, but the expected line below has pwd="", so it must not
        // appear in the file.
        SaveProfile(c.name, "h", "u", "pw", "1", "", c.mode, c.ca);
        // Each save puts its profile at the top of the file, so the expected text grows at the
        // front.
        expected = std::string("  <Conf name=\"") + c.name +
                   "\" ip=\"h\" user=\"u\" pwd=\"\" port=\"1\" db=\"\"" + c.attrs + "/>\n" + expected;
    }
    ASSERT_TRUE(WaitForPasswordStores());
    EXPECT_EQ(ReadFileBytes(dir.path + "/Orrery.ini"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml>\n" + expected + "</xml>\n");

    const ProfileList list = Load();
    ASSERT_EQ(list.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // The list follows the file, newest first: i = 0 is cases[4], "p-verify-system", and i = 4
        // is cases[0], "p-off".
        const Case& c = cases[cases.size() - 1 - i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list[i]->name, c.name);
        EXPECT_EQ(list[i]->tls, c.mode);
        EXPECT_EQ(list[i]->tlsCa, c.caRead);
    }
}

TEST_F(TlsProfileTest, FileWithoutTlsAttributesReadsAsBefore)
{
    // Written by hand to cover what SaveProfile() does not produce: no XML declaration, TLS
    // attributes that are missing or empty, an unknown mode, and entries without an address or
    // user. Every entry must still load.
    WriteFileBytes(dir.path + "/Orrery.ini",
                   "<xml><Conf name=\"old\" ip=\"h\" user=\"u\" pwd=\"p\" port=\"1\" db=\"d\"/>"
                   "<Conf name=\"empty\" tls=\"\" tls_ca=\"\"/>"
                   "<Conf name=\"newer\" tls=\"verify_identity\" tls_ca=\"/ca.pem\"/></xml>");
    const ProfileList list = Load();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->ip, "h");
    EXPECT_EQ(list[0]->db, "d");
    EXPECT_EQ(list[0]->tls, TlsMode::Off);
    EXPECT_EQ(list[0]->tlsCa, "");
    EXPECT_EQ(list[1]->tls, TlsMode::Off);
    // A mode this version does not know still asks for encryption.
    EXPECT_EQ(list[2]->tls, TlsMode::Required);
    // Reading keeps the path even though the mode became Required, whereas saving a profile in
    // that mode would leave the path out.
    EXPECT_EQ(list[2]->tlsCa, "/ca.pem");
}

TEST(TlsDlgTest, ShowsTheChoiceAndOffersTheCaFileOnlyWhenTheCertificateIsChecked)
{
    for (TlsMode mode : {TlsMode::Off, TlsMode::Preferred, TlsMode::Required, TlsMode::Verified}) {
        SCOPED_TRACE(TlsModeName(mode));
        TlsDlg dlg(nullptr, mode, "/some/ca.pem");
        EXPECT_EQ(dlg.GetTitle(), "TLS");
        EXPECT_EQ(dlg.modeBox->GetCount(), 4u);
        // The radio buttons must stand in the order of the TlsMode values, because a selection is
        // converted to a mode and back by its number alone.
        EXPECT_EQ(dlg.modeBox->GetSelection(), static_cast<int>(mode));
        EXPECT_EQ(dlg.GetMode(), mode);
        // The path is returned in every mode, even while its field is disabled. Leaving it out for
        // the modes that do not use it is done when the profile is saved.
        EXPECT_EQ(dlg.GetCaFile(), "/some/ca.pem");
        EXPECT_EQ(dlg.caText->IsEnabled(), mode == TlsMode::Verified);
        EXPECT_EQ(dlg.browseButton->IsEnabled(), mode == TlsMode::Verified);
        EXPECT_NE(dlg.FindWindow(wxID_OK), nullptr);
        EXPECT_NE(dlg.FindWindow(wxID_CANCEL), nullptr);
    }
}

TEST(TlsDlgTest, FitsWithinTheConnectionDialogsWidth)
{
    // Declared before the dialog that keeps a pointer to it, so that it is destroyed after it.
    DbSession session;
    ConnDlg conn(&session, wxID_ANY, "Orrery", wxDefaultPosition, wxSize(400, 300),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    conn.Show();
    // The long path is the point of the test: a field that grew with its text would push the
    // dialog beyond its parent's width.
    TlsDlg dlg(&conn, TlsMode::Verified, "/a/rather/long/path/to/the/authority/that/signed/it/ca.pem");
    dlg.Show();
    RunPendingEvents(100);
    EXPECT_LE(dlg.GetSize().GetWidth(), conn.GetSize().GetWidth());
    // Nothing is cut off: every control lies inside the dialog.
    for (wxWindow* child : dlg.GetChildren())
        EXPECT_LE(child->GetRect().GetRight(), dlg.GetClientSize().GetWidth()) << child->GetName();
    SaveScreenshot("tls_dlg_over_conn_dlg");
    dlg.Hide();
    conn.Hide();
}

TEST(TlsDlgTest, BrowsePicksTheCaFile)
{
    TempWorkDir dir;
    const std::string path = dir.path + "/server-ca.pem";
    WriteFileBytes(path, "-----BEGIN CERTIFICATE-----\n");
    // Starts in Off, where the CA controls are disabled, so the test also shows that choosing a
    // mode enables them.
    TlsDlg dlg(nullptr, TlsMode::Off, "");
    dlg.Show();
    // SetSelection() sends no event, so the radio event is built by hand; without it the dialog
    // would not learn of the new mode. The click on the browse button then opens the file dialog,
    // which the expectation answers with the path.
    wxTEST_DIALOG(
        {
            dlg.modeBox->SetSelection(static_cast<int>(TlsMode::Verified));
            wxCommandEvent chosen(wxEVT_RADIOBOX, ID_TLS_MODE);
            chosen.SetInt(static_cast<int>(TlsMode::Verified));
            dlg.modeBox->GetEventHandler()->ProcessEvent(chosen);
            wxCommandEvent click(wxEVT_BUTTON, ID_TLS_BROWSE);
            click.SetEventObject(dlg.browseButton);
            dlg.browseButton->GetEventHandler()->ProcessEvent(click);
        },
        wxExpectModal<wxFileDialog>(Utf8(path)));
    EXPECT_TRUE(dlg.caText->IsEnabled());
    EXPECT_EQ(dlg.GetCaFile(), Utf8(path));
    RunPendingEvents();
    SaveScreenshot("tls_dlg");
    dlg.Hide();
}

TEST(LinkNotice, OnlyAClearLinkAcrossANetworkIsNoted)
{
    struct Case {
        const char* host;
        bool socket;
        bool encrypted;
        bool noted;
    };
    const std::vector<Case> cases = {
        {"db.example.com", false, false, true},
        {"10.1.2.3", false, false, true},
        {"db.example.com", false, true, false},
        {"127.0.0.1", false, false, false},
        {"127.0.1.1", false, false, false},
        {"localhost", false, false, false},
        {"LocalHost", false, false, false},
        {"::1", false, false, false},
        {"", true, false, false},
        {"db.example.com", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const wxString note = UnencryptedLinkNote(c.host, c.socket, c.encrypted);
        if (c.noted)
            EXPECT_EQ(note, wxString("# The connection to ") + c.host + " is not encrypted (no TLS).");
        else
            EXPECT_EQ(note, "");
    }
}

// Owns the sessions for the length of a test, while the dialogs are local to the test body and
// point into them. The TLS server's settings are only borrowed.
class TlsConnDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        // After a skip the test body does not run but TearDown() does, and it then finds both
        // lists empty.
        tls = TlsTestServerParams();
        if (!tls)
            GTEST_SKIP();
    }
    void TearDown() override
    {
        // A case that failed to connect leaves a null handle, which is passed on here as it is.
        for (auto& session : sessions)
            CloseHandle(session->handle);
        for (const wxString& name : savedNames)
            ForgetPassword(name);
    }

    DbSession* NewSession()
    {
        // The vector may move its unique_ptrs as it grows, but the sessions stay where they are,
        // so pointers given out earlier remain valid.
        sessions.push_back(std::make_unique<DbSession>());
        return sessions.back().get();
    }

    std::unique_ptr<ConnDlg> NewDialog(DbSession* session)
    {
        return std::make_unique<ConnDlg>(session, wxID_ANY, "Orrery", wxDefaultPosition,
                                         wxSize(400, 300),
                                         wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    }

    TempWorkDir dir;
    const TlsTestServer* tls = nullptr;
    std::vector<std::unique_ptr<DbSession>> sessions;
    std::vector<wxString> savedNames;
};

TEST_F(TlsConnDlgTest, SaveAndConnectUsesTheTlsChoiceAndFailuresSaveNothing)
{
    const TestServer& server = TestServerParams();
    const std::string missing = tls->ca + ".missing";
    const wxString notOffered = "TLS/SSL error: SSL is required, but the server does not support it";
    struct Case {
        TlsMode mode;
        std::string ca;
        bool tlsServer;
        bool connects;
        bool encrypted;
        wxString error;  // the start of the "Message" box's text
        std::string attrs;
    };
    // The first four cases fail and the last four connect. Required and Verified give up when the
    // server offers no TLS, while Preferred goes on in clear text. Off stays in clear text even
    // against the TLS server. A CA file that cannot be read is reported by its name.
    const std::vector<Case> cases = {
        {TlsMode::Required, "", false, false, false, notOffered, ""},
        {TlsMode::Verified, tls->ca, false, false, false, notOffered, ""},
        {TlsMode::Verified, tls->wrongCa, true, false, false, "TLS/SSL error: ", ""},
        {TlsMode::Verified, missing, true, false, false,
         "TLS/SSL error: cannot read the CA file " + Utf8(missing), ""},
        {TlsMode::Preferred, "", false, true, false, "", " tls=\"preferred\""},
        {TlsMode::Off, "", true, true, false, "", ""},
        {TlsMode::Required, "", true, true, true, "", " tls=\"required\""},
        {TlsMode::Verified, tls->ca, true, true, true, "",
         " tls=\"verify\" tls_ca=\"" + tls->ca + "\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "tls-" + std::to_string(++n);
        SCOPED_TRACE(name + " " + TlsModeName(c.mode) + (c.tlsServer ? " to the TLS server" : ""));
        ::unlink((dir.path + "/Orrery.ini").c_str());
        DbSession* session = NewSession();
        auto dlg = NewDialog(session);
        // Both servers are reached under the same host and login; the port alone decides which one
        // answers.
        const unsigned int port = c.tlsServer ? tls->port : server.port;
        // The database is left empty so that the saved line has a fixed db="" for the search below
        // to start from.
        auto answer = wxExpectModal<ConnDlg>(ConnDlgAction::SaveAndConnect)
                          .TestServer()
                          .Port(wxString::Format("%u", port))
                          .Db("")
                          .SaveAs(name)
                          .WithTlsDialog();
        // The answer sets a CA file only when the case has one; otherwise the field keeps what the
        // dialog put there.
        auto tlsAnswer = wxExpectModal<TlsDlg>(c.mode);
        if (!c.ca.empty())
            tlsAnswer = tlsAnswer.CaFile(Utf8(c.ca));
        ShownMessage box;
        int result = 0;
        if (c.connects) {
            // No message box is listed for a case that connects, so one that opens fails the test.
            wxTEST_DIALOG(result = dlg->ShowModal(), answer, tlsAnswer);
        } else {
            wxTEST_DIALOG(result = dlg->ShowModal(), answer, tlsAnswer, CaptureMessage(&box));
        }
        // Holds after a failure too: the dialog keeps the choice, so the user can correct it
        // without starting over.
        EXPECT_EQ(dlg->tlsMode, c.mode);
        if (!c.connects) {
            EXPECT_EQ(result, wxID_CANCEL);
            EXPECT_EQ(box.caption, "Message");
            EXPECT_TRUE(box.message.StartsWith(c.error)) << box.message;
            // A failed attempt must leave the session as it was, without name or handle, and must
            // not write a profile.
            EXPECT_EQ(session->name, "");
            EXPECT_EQ(session->handle, nullptr);
            EXPECT_FALSE(wxFileExists("Orrery.ini"));
            continue;
        }
        // Listed before the fatal check, so the keyring entry is removed even when the test ends
        // there. Failed cases have saved nothing and are not listed.
        savedNames.push_back(name);
        ASSERT_EQ(result, wxID_OK);
        EXPECT_EQ(session->name, name);
        EXPECT_EQ(ServerSideCipher(session->handle).empty(), !c.encrypted);
        EXPECT_TRUE(WaitForPasswordStores());
        const std::string text = ReadFileBytes(dir.path + "/Orrery.ini");
        // The text is matched from db= to "/>", so the Off case proves that no TLS attribute was
        // written. The CA path stands unescaped in attrs, so its directory must not hold
        // characters that XML escapes.
        EXPECT_NE(text.find(" db=\"\"" + c.attrs + "/>"), std::string::npos) << text;
    }
}

TEST_F(TlsConnDlgTest, ChosenProfileBringsItsTlsChoiceToTheConnection)
{
    const TestServer& server = TestServerParams();
    // The values go into the XML as they are, so the test server's settings must not hold quotes
    // or ampersands. The password stands in the file itself, and this test stores none in the
    // keyring.
    const std::string profile = "<Conf name=\"secure\" ip=\"" + server.host + "\" user=\"" +
                                server.user + "\" pwd=\"" + server.password + "\" port=\"" +
                                std::to_string(tls->port) + "\" db=\"\" tls=\"verify\" tls_ca=\"" +
                                tls->ca + "\"/>";
    WriteFileBytes(dir.path + "/Orrery.ini",
                   "<xml>" + profile + "<Conf name=\"clear\" ip=\"" + server.host + "\" user=\"" +
                       server.user + "\" pwd=\"" + server.password + "\" port=\"" +
                       std::to_string(tls->port) + "\" db=\"\"/></xml>");

    struct Case {
        const char* saved;
        bool encrypted;
    };
    // Both profiles lead to the same TLS server, so only the stored mode can make the difference:
    // "clear" has no tls attribute and must connect without encryption.
    for (const Case& c : {Case{"clear", false}, Case{"secure", true}}) {
        SCOPED_TRACE(c.saved);
        DbSession* session = NewSession();
        auto dlg = NewDialog(session);
        // A TLS choice made before picking the profile gives way to the profile's.
        dlg->tlsMode = TlsMode::Required;
        int result = 0;
        wxTEST_DIALOG(result = dlg->ShowModal(),
                      wxExpectModal<ConnDlg>(ConnDlgAction::Connect).Saved(c.saved));
        ASSERT_EQ(result, wxID_OK);
        EXPECT_EQ(dlg->tlsMode, c.encrypted ? TlsMode::Verified : TlsMode::Off);
        EXPECT_EQ(dlg->tlsCa, c.encrypted ? Utf8(tls->ca) : wxString());
        EXPECT_EQ(ServerSideCipher(session->handle).empty(), !c.encrypted);
        auto* button = dlg->FindWindow(ID_CONN_TLS);
        ASSERT_NE(button, nullptr);
        // The tooltip shows the label of the mode in use, found by the mode's number, so
        // ModeLabels() must keep the order of TlsMode.
        EXPECT_EQ(button->GetToolTipText(), TlsDlg::ModeLabels()[static_cast<int>(dlg->tlsMode)]);
    }
}

TEST_F(TlsConnDlgTest, CancelledTlsDialogKeepsTheChoice)
{
    DbSession* session = NewSession();
    auto dlg = NewDialog(session);
    dlg->tlsMode = TlsMode::Verified;
    dlg->tlsCa = "/kept.pem";
    // Clicks the TLS button without running the connection dialog. The expectation picks Off and
    // then cancels, so a dialog that copied the choice back without looking at the result would
    // lose the mode set above.
    wxTEST_DIALOG(
        {
            wxCommandEvent click(wxEVT_BUTTON, ID_CONN_TLS);
            dlg->FindWindow(ID_CONN_TLS)->GetEventHandler()->ProcessEvent(click);
        },
        wxExpectModal<TlsDlg>(TlsMode::Off).Cancel());
    EXPECT_EQ(dlg->tlsMode, TlsMode::Verified);
    // The path is checked as well as the mode, since both must survive a cancel together.
    EXPECT_EQ(dlg->tlsCa, "/kept.pem");
}

}  // namespace
