#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>

#include "connect/profile_file.h"
#include "tests/connect/connect_test_support.h"

namespace {

struct Values {
    Values(const char* name, const char* host, const char* user, const char* pwd, const char* port,
           const char* db)
        : name(wxString::FromUTF8(name)), host(wxString::FromUTF8(host)),
          user(wxString::FromUTF8(user)), pwd(wxString::FromUTF8(pwd)),
          port(wxString::FromUTF8(port)), db(wxString::FromUTF8(db)) {}
    wxString name, host, user, pwd, port, db;
};

class ProfileFileTest : public testing::Test {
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
        frame->Destroy();
    }

    void Save(const Values& v)
    {
        usedNames.push_back(v.name.empty() ? v.host : v.name);
        SaveProfile(v.name, v.host, v.user, v.pwd, v.port, v.db);
    }

    ProfileList Load()
    {
        choice->Clear();
        ProfileList list;
        LoadProfiles(choice, list);
        EXPECT_EQ(choice->GetCount(), list.size());
        for (size_t i = 0; i < list.size() && i < choice->GetCount(); ++i)
            EXPECT_EQ(choice->GetString(static_cast<unsigned>(i)), list[i]->name);
        EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
        return list;
    }

    // A broken session bus leaves GIO's shared connection to it unusable for
    // the rest of the process, so such tests run in a child process of their
    // own (gtest starts the test binary again for just this test). The child
    // leaves at once after the body, not waiting on requests stuck on the bus.
    template <class Body>
    void ExpectInChildProcess(Body body)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(RunAndLeave(body), testing::ExitedWithCode(0), "");
    }

    template <class Body>
    [[noreturn]] void RunAndLeave(Body& body)
    {
        body();
        dir.RemoveNow();
        std::fflush(nullptr);
        std::_Exit(testing::Test::HasFailure() ? 1 : 0);
    }

    std::string FileText() const { return ReadFileBytes(dir.path + "/Orrery.ini"); }

    TempWorkDir dir;
    wxFrame* frame = nullptr;
    wxChoice* choice = nullptr;
    std::vector<wxString> usedNames;
};

TEST_F(ProfileFileTest, HostileValuesRoundTripWithThePasswordOnlyInTheKeyring)
{
    const std::vector<Values> saved = {
        {"amp & co", "db&host.example", "user\"quoted'", "pa\"ss'&<word>é中", "3306", "db<name>"},
        {"Zürich 数据库 <prod>", "127.0.0.1", "<admin>", "s3cr&t \"x\"", "", ""},
        {"", "host'only\"<>&", "ü", "plain", "1", "d"},
    };
    for (const Values& v : saved)
        Save(v);
    ASSERT_TRUE(WaitForPasswordStores());

    const ProfileList list = Load();
    ASSERT_EQ(list.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        const Values& want = saved[saved.size() - 1 - i];  // newest first
        const ConnProfile& got = *list[i];
        SCOPED_TRACE(want.host.utf8_string());
        EXPECT_EQ(got.name, want.name.empty() ? want.host : want.name);
        EXPECT_EQ(got.ip, want.host);
        EXPECT_EQ(got.user, want.user);
        EXPECT_EQ(got.pwd, want.pwd);
        EXPECT_EQ(got.port, want.port);
        EXPECT_EQ(got.db, want.db);
        EXPECT_EQ(KeyringPassword(got.name), want.pwd.utf8_string());
    }

    const std::string text = FileText();
    for (const Values& v : saved)
        EXPECT_EQ(text.find(v.pwd.utf8_string()), std::string::npos) << text;
    size_t emptyPwd = 0;
    for (size_t at = text.find(" pwd=\"\" "); at != std::string::npos; at = text.find(" pwd=\"\" ", at + 1))
        ++emptyPwd;
    EXPECT_EQ(emptyPwd, saved.size()) << text;
}

TEST_F(ProfileFileTest, FirstSaveWritesTheFileLayoutNewestFirst)
{
    // Neither a missing file nor an empty document has profiles; a save
    // writes the same file from either.
    for (const char* start : {static_cast<const char*>(nullptr), "<xml></xml>"}) {
        SCOPED_TRACE(start ? start : "no file");
        const std::string path = dir.path + "/Orrery.ini";
        ::unlink(path.c_str());
        // A new file is readable and writable for everyone less the umask; an
        // existing one keeps its permissions through the replacement.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode_t mode = 0666 & ~mask;
        if (start) {
            WriteFileBytes(path, start);
            mode = 0640;
            ::chmod(path.c_str(), mode);
        }
        EXPECT_TRUE(Load().empty());
        EXPECT_EQ(wxFileExists("Orrery.ini"), start != nullptr);

        Save({"first", "h1", "u1", "p1", "3301", "d1"});
        Save({"", "h2", "u2", "p2", "3302", ""});
        ASSERT_TRUE(WaitForPasswordStores());
        EXPECT_EQ(FileText(),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<xml>\n"
                  "  <Conf name=\"h2\" ip=\"h2\" user=\"u2\" pwd=\"\" port=\"3302\" db=\"\"/>\n"
                  "  <Conf name=\"first\" ip=\"h1\" user=\"u1\" pwd=\"\" port=\"3301\" db=\"d1\"/>\n"
                  "</xml>\n");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Orrery.ini"});
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
}

TEST_F(ProfileFileTest, SameNameTwiceGivesTwoEntriesSharingTheNewerPassword)
{
    Save({"twin", "old-host", "u1", "older", "1", "a"});
    Save({"other", "x", "u", "p", "2", "b"});
    Save({"twin", "new-host", "u3", "newer", "3", "c"});
    ASSERT_TRUE(WaitForPasswordStores());

    const ProfileList list = Load();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->name, "twin");
    EXPECT_EQ(list[0]->ip, "new-host");
    EXPECT_EQ(list[0]->db, "c");
    EXPECT_EQ(list[1]->name, "other");
    EXPECT_EQ(list[2]->name, "twin");
    EXPECT_EQ(list[2]->ip, "old-host");
    EXPECT_EQ(list[2]->user, "u1");
    EXPECT_EQ(list[2]->port, "1");
    EXPECT_EQ(list[0]->pwd, "newer");
    EXPECT_EQ(list[2]->pwd, "newer");
}

TEST_F(ProfileFileTest, OlderFileWithForeignNamesAndPasswordInPwdIsReadAndKept)
{
    const std::string legacyLine =
        "<Server name=\"legacy\" ip=\"10.0.0.1\" user=\"old\" pwd=\"in-file\" port=\"3307\" db=\"x\"/>";
    WriteFileBytes(dir.path + "/Orrery.ini", "<?xml version=\"1.0\"?>\n<profiles>\n  " + legacyLine +
                                                 "\n  <!-- kept by hand -->\n  <Conf name=\"bare\"/>\n"
                                                 "</profiles>\n");
    ProfileList list = Load();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name, "legacy");
    EXPECT_EQ(list[0]->pwd, "in-file");
    EXPECT_EQ(list[0]->port, "3307");
    EXPECT_EQ(list[1]->name, "bare");
    EXPECT_EQ(list[1]->ip, "");
    EXPECT_EQ(list[1]->pwd, "");
    EXPECT_EQ(list[1]->port, "");
    EXPECT_EQ(list[1]->db, "");

    Save({"fresh", "h", "u", "secret-fresh", "1", ""});
    ASSERT_TRUE(WaitForPasswordStores());
    const std::string text = FileText();
    EXPECT_NE(text.find("<profiles>"), std::string::npos) << text;
    EXPECT_NE(text.find(legacyLine), std::string::npos) << text;
    EXPECT_EQ(text.find("secret-fresh"), std::string::npos) << text;

    list = Load();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->name, "fresh");
    EXPECT_EQ(list[0]->pwd, "secret-fresh");
    EXPECT_EQ(list[1]->name, "legacy");
    EXPECT_EQ(list[1]->pwd, "in-file");
}

TEST_F(ProfileFileTest, UnreadableFileIsLeftAsItIsAndNothingIsSaved)
{
    for (const char* content : {"", "<xml><Conf name=\"cut\" ip=\"h\"", "not a profile file\n",
                                "<xml></xml>\n<xml></xml>\n"}) {
        SCOPED_TRACE(content);
        WriteFileBytes(dir.path + "/Orrery.ini", content);
        EXPECT_TRUE(Load().empty());

        ShownMessage box;
        wxTEST_DIALOG(Save({"lost", "h", "u", "never-stored", "1", ""}), CaptureMessage(&box));
        ASSERT_TRUE(WaitForPasswordStores());
        EXPECT_EQ(box.caption, "Save profile");
        EXPECT_EQ(box.times, 1);
        EXPECT_EQ(FileText(), content);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Orrery.ini"});
        EXPECT_EQ(KeyringPassword("lost"), "<none>");
    }
}

TEST_F(ProfileFileTest, NoKeyringSavesTheProfileAndSaysThePasswordWasNotStored)
{
    ExpectInChildProcess([&] {
        ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.path + "/no-bus-here");
        ShownMessage box;
        auto save = [&] {
            Save({"nokeyring", "h", "u", "unkept", "1", ""});
            EXPECT_TRUE(WaitForPasswordStores());
        };
        wxTEST_DIALOG(save(), CaptureMessage(&box));
        EXPECT_EQ(box.caption, "Save profile");
        EXPECT_EQ(box.times, 1);
        EXPECT_NE(box.message.find("nokeyring"), wxString::npos) << box.message;
        EXPECT_EQ(box.message.find("unkept"), wxString::npos) << box.message;

        const ProfileList list = Load();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->name, "nokeyring");
        EXPECT_EQ(list[0]->pwd, "");
    });
}

TEST_F(ProfileFileTest, StoreThatNeverAnswersHoldsLoadingForAboutOneSecond)
{
    ExpectInChildProcess([&] {
        // A socket that takes connections and never answers: the bus handshake,
        // and with it every lookup, waits for ever.
        const std::string socketPath = dir.path + "/silent-bus";
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 16), 0);
        ScopedEnv silentBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socketPath);

        WriteFileBytes(dir.path + "/Orrery.ini",
                       "<xml><Conf name=\"a\"/><Conf name=\"b\"/><Conf name=\"c\"/>"
                       "<Conf name=\"d\" pwd=\"kept\"/><Conf name=\"e\"/></xml>");
        wxStopWatch watch;
        const ProfileList list = Load();
        const long elapsed = watch.Time();
        ASSERT_EQ(list.size(), 5u);
        EXPECT_EQ(list[0]->pwd, "");
        EXPECT_EQ(list[3]->pwd, "kept");
        // One lookup waits its second; the others are not tried (four would take 4 s).
        EXPECT_GE(elapsed, 900);
        EXPECT_LT(elapsed, 3000);
    });
}

}  // namespace
