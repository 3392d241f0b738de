#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>

#include "connect/profile_file.h"
#include "tests/connect/connect_test_support.h"

namespace {

// Takes UTF-8 literals and converts them explicitly, so that names such as "Zürich 数据库" do not
// depend on the locale the tests run in.
struct Values {
    Values(const char* name, const char* host, const char* user, const char* pwd, const char* port,
           const char* db)
        : name(wxString::FromUTF8(name)), host(wxString::FromUTF8(host)),
          user(wxString::FromUTF8(user)), pwd(wxString::FromUTF8(pwd)),
          port(wxString::FromUTF8(port)), db(wxString::FromUTF8(db)) {}
    wxString name, host, user, pwd, port, db;
};

// The temporary folder is a member, so it is in place before SetUp runs and is removed only after
// TearDown. The keyring lies outside that folder and has to be cleaned by name.
class ProfileFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "profiles");
        choice = new wxChoice(frame, wxID_ANY);
    }
    // Entries left in the keyring would outlive the test and could satisfy or break a later lookup
    // of the same name. The choice is a child of the frame and goes with it.
    void TearDown() override
    {
        for (const wxString& name : usedNames)
            ForgetPassword(name);
        frame->Destroy();
    }

    void Save(const Values& v)
    {
        // A profile saved without a name is filed under its host, in the keyring too, so that is
        // the name to forget later. It is noted before the save, so a save that fails halfway is
        // cleaned up as well.
        usedNames.push_back(v.name.empty() ? v.host : v.name);
        SaveProfile(v.name, v.host, v.user, v.pwd, v.port, v.db);
    }

    // Drops the message LoadProfiles returns; a test that cares about it calls LoadProfiles
    // itself.
    ProfileList Load()
    {
        choice->Clear();
        ProfileList list;
        LoadProfiles(choice, list);
        EXPECT_EQ(choice->GetCount(), list.size());
        // Entry i of the control must stand for profile i of the list. The second bound keeps the
        // loop within both when the counts already differ.
        for (size_t i = 0; i < list.size() && i < choice->GetCount(); ++i)
            EXPECT_EQ(choice->GetString(static_cast<unsigned>(i)), list[i]->name);
        // Loading must not choose a profile on its own.
        EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
        return list;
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
        // With three profiles, list[0] is compared with saved[2], the one without a name, which
        // must come back under its host.
        const Values& want = saved[saved.size() - 1 - i];  // newest first
        const ConnProfile& got = *list[i];
        SCOPED_TRACE(want.host.utf8_string());
        EXPECT_EQ(got.name, want.name.empty() ? want.host : want.name);
        EXPECT_EQ(got.ip, want.host);
        EXPECT_EQ(got.user, want.user);
        // Passwords stay in the keyring until the profile is chosen.
        EXPECT_EQ(got.pwd, "");
        EXPECT_EQ(got.port, want.port);
        EXPECT_EQ(got.db, want.db);
        EXPECT_EQ(KeyringPassword(got.name), want.pwd.utf8_string());
    }

    const std::string text = FileText();
    // This looks for the passwords as typed. One written with XML escapes would not match, which
    // is why the empty pwd attributes are counted as well.
    for (const Values& v : saved)
        EXPECT_EQ(text.find(v.pwd.utf8_string()), std::string::npos) << text;
    size_t emptyPwd = 0;
    // The blanks around the pattern tie it to a whole attribute, and the count must reach three,
    // one for each saved profile.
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
        // The umask can only be read by setting it, hence the two calls above. With a umask of 022
        // a new file is expected to have mode 0644.
        mode_t mode = 0666 & ~mask;
        // The second round starts from an existing file with mode 0640, which differs from the
        // usual default, so a replacement that lost the old permissions would show.
        if (start) {
            WriteFileBytes(path, start);
            mode = 0640;
            ::chmod(path.c_str(), mode);
        }
        EXPECT_TRUE(Load().empty());
        // Loading must not create the file: it exists here only if this round wrote it.
        EXPECT_EQ(wxFileExists("Orrery.ini"), start != nullptr);

        Save({"first", "h1", "u1", "p1", "3301", "d1"});
        Save({"", "h2", "u2", "p2", "3302", ""});
        ASSERT_TRUE(WaitForPasswordStores());
        // The whole text is compared, so attribute order, indentation and the final newline are
        // part of the layout. The nameless profile appears as "h2", its host.
        EXPECT_EQ(FileText(),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<xml>\n"
                  "  <Conf name=\"h2\" ip=\"h2\" user=\"u2\" pwd=\"\" port=\"3302\" db=\"\"/>\n"
                  "  <Conf name=\"first\" ip=\"h1\" user=\"u1\" pwd=\"\" port=\"3301\" db=\"d1\"/>\n"
                  "</xml>\n");
        // Entries also lists hidden files, so a temporary file left behind by the save would be
        // found.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Orrery.ini"});
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
}

TEST_F(ProfileFileTest, SavingUnderAnExistingNameReplacesThatProfile)
{
    // An older file may hold the name twice already: both go.
    WriteFileBytes(dir.path + "/Orrery.ini",
                   "<xml><Conf name=\"twin\" ip=\"h0\"/><Conf name=\"other\" ip=\"x\"/>"
                   "<Conf name=\"twin\" ip=\"h00\"/></xml>");
    // Both "twin" entries of the file give way to this one while "other" stays, so the second save
    // again finds a single "twin" to replace.
    Save({"twin", "old-host", "u1", "older", "1", "a"});
    // The first store has to finish before the second starts; otherwise "older" could reach the
    // keyring last.
    ASSERT_TRUE(WaitForPasswordStores());
    EXPECT_TRUE(ProfileExists("twin"));
    // The name must match as a whole: "twin" is only the beginning of "twins".
    EXPECT_FALSE(ProfileExists("twins"));
    Save({"twin", "new-host", "u3", "newer", "3", "c"});
    ASSERT_TRUE(WaitForPasswordStores());

    const ProfileList list = Load();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name, "twin");
    EXPECT_EQ(list[0]->ip, "new-host");
    EXPECT_EQ(list[0]->user, "u3");
    EXPECT_EQ(list[0]->db, "c");
    EXPECT_EQ(list[1]->name, "other");
    EXPECT_EQ(KeyringPassword("twin"), "newer");
}

TEST_F(ProfileFileTest, UnreadableFileIsNamedWhenLoading)
{
    WriteFileBytes(dir.path + "/Orrery.ini", "<xml><Conf name=\"cut\"");
    choice->Clear();
    ProfileList list;
    const wxString message = LoadProfiles(choice, list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(choice->GetCount(), 0u);
    EXPECT_TRUE(message.StartsWith("The profile file \"" + wxString::FromUTF8(dir.path) +
                                   "/Orrery.ini\" cannot be read"))
        << message;
    ::unlink((dir.path + "/Orrery.ini").c_str());
    // A missing file is the normal state before the first save and gives no message, unlike the
    // damaged file above.
    EXPECT_EQ(LoadProfiles(choice, list), "");
}

TEST_F(ProfileFileTest, FileOfOursIsWrittenThroughALinkAndNotReplacedWhenReadOnly)
{
    WriteFileBytes(dir.path + "/real.ini", "<xml></xml>");
    // The link target is relative, so it resolves within the temporary folder.
    ASSERT_EQ(::symlink("real.ini", (dir.path + "/Orrery.ini").c_str()), 0);
    Save({"linked", "h", "u", "p", "1", ""});
    ASSERT_TRUE(WaitForPasswordStores());
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and could not tell whether the save had
    // put a plain file in its place.
    ASSERT_EQ(::lstat((dir.path + "/Orrery.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_NE(ReadFileBytes(dir.path + "/real.ini").find("name=\"linked\""), std::string::npos);

    ::chmod((dir.path + "/real.ini").c_str(), 0444);
    const std::string before = ReadFileBytes(dir.path + "/real.ini");
    ShownMessage box;
    wxTEST_DIALOG(Save({"refused", "h", "u", "p", "1", ""}), CaptureMessage(&box));
    EXPECT_EQ(box.caption, "Save profile");
    EXPECT_TRUE(box.message.Contains("the file is read-only")) << box.message;
    EXPECT_EQ(ReadFileBytes(dir.path + "/real.ini"), before);
    // When the file cannot be written the password must not be stored either, or the keyring would
    // hold an entry without a profile.
    EXPECT_EQ(KeyringPassword("refused"), "<none>");
}

TEST_F(ProfileFileTest, OlderFileWithForeignNamesAndPasswordInPwdIsReadAndKept)
{
    // Kept as one string so that the same bytes can be searched for after a save. Neither "Server"
    // nor the root "profiles" is a name the program writes in a new file.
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
    // Attributes missing from the element load as empty strings and do not make the profile
    // unreadable.
    EXPECT_EQ(list[1]->ip, "");
    EXPECT_EQ(list[1]->pwd, "");
    EXPECT_EQ(list[1]->port, "");
    EXPECT_EQ(list[1]->db, "");

    Save({"fresh", "h", "u", "secret-fresh", "1", ""});
    ASSERT_TRUE(WaitForPasswordStores());
    const std::string text = FileText();
    EXPECT_NE(text.find("<profiles>"), std::string::npos) << text;
    // Saving another profile leaves this line byte for byte as it was, its password included; only
    // the new profile's password goes to the keyring.
    EXPECT_NE(text.find(legacyLine), std::string::npos) << text;
    EXPECT_EQ(text.find("secret-fresh"), std::string::npos) << text;

    list = Load();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->name, "fresh");
    EXPECT_EQ(list[0]->pwd, "");
    EXPECT_EQ(KeyringPassword("fresh"), "secret-fresh");
    EXPECT_EQ(list[1]->name, "legacy");
    EXPECT_EQ(list[1]->pwd, "in-file");
}

TEST_F(ProfileFileTest, UnreadableFileIsLeftAsItIsAndNothingIsSaved)
{
    // An empty file, a cut element, plain text and two root elements are all not well-formed XML.
    // A single empty root, by contrast, is accepted as a file without profiles.
    for (const char* content : {"", "<xml><Conf name=\"cut\" ip=\"h\"", "not a profile file\n",
                                "<xml></xml>\n<xml></xml>\n"}) {
        SCOPED_TRACE(content);
        WriteFileBytes(dir.path + "/Orrery.ini", content);
        EXPECT_TRUE(Load().empty());

        ShownMessage box;
        wxTEST_DIALOG(Save({"lost", "h", "u", "never-stored", "1", ""}), CaptureMessage(&box));
        // Lets any store that was started come to its end, so the keyring check below cannot pass
        // merely by looking too early.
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
    // The names noted in the child never reach the parent's fixture, so the parent's TearDown does
    // not look for them.
    RunInChildProcess(dir, [&] {
        ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.path + "/no-bus-here");
        ShownMessage box;
        // The box about the password is posted and appears while events run, so the wait has to
        // happen inside wxTEST_DIALOG together with the save.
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
        // A failed assertion only leaves this lambda; RunInChildProcess then sees the failure and
        // exits with 1.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->name, "nokeyring");
        EXPECT_EQ(list[0]->pwd, "");
    });
}

TEST_F(ProfileFileTest, TheEndOfTheProgramWaitsForPasswordStores)
{
    // Stores still running when the program ends are waited for, and the
    // passwords are in the keyring when the wait returns.
    Save({"at-exit-1", "h", "u", "first", "1", ""});
    Save({"at-exit-2", "h", "u", "second", "1", ""});
    // Checked before any events run, to prove that both stores are still open when the final wait
    // begins.
    ASSERT_EQ(PendingPasswordStores(), 2);
    FinishPasswordStores();
    EXPECT_EQ(PendingPasswordStores(), 0);
    EXPECT_EQ(KeyringPassword("at-exit-1"), "first");
    EXPECT_EQ(KeyringPassword("at-exit-2"), "second");
}

TEST_F(ProfileFileTest, AStoreThatNeverAnswersIsNamedAtTheEnd)
{
    RunInChildProcess(dir, [&] {
        // Must exist before the save, since the first request to the credential store is what
        // connects to the bus.
        SilentBus bus(dir.path);
        Save({"stuck", "h", "u", "never-stored", "1", ""});
        ShownMessage box;
        // The short limit makes the wait give up quickly. The box must name the profile but not
        // reveal its password.
        wxTEST_DIALOG(FinishPasswordStores(300), CaptureMessage(&box));
        EXPECT_EQ(box.times, 1);
        EXPECT_EQ(box.caption, "Save profile");
        EXPECT_NE(box.message.find("\"stuck\""), wxString::npos) << box.message;
        EXPECT_NE(box.message.find("did not answer"), wxString::npos) << box.message;
        EXPECT_EQ(box.message.find("never-stored"), wxString::npos) << box.message;
        // Stores given up on no longer count as pending, even though no answer came.
        EXPECT_EQ(PendingPasswordStores(), 0);
    });
}

}  // namespace

namespace {

bool SameSettings(const SessionSettings& a, const SessionSettings& b)
{
    return a.environment == b.environment && a.environmentColour == b.environmentColour &&
           a.readOnly == b.readOnly && a.guardUpdates == b.guardUpdates && a.safeUpdates == b.safeUpdates &&
           a.manualCommit == b.manualCommit && a.oneSession == b.oneSession;
}

SessionSettings Settings(Environment environment, const char* colour, bool readOnly, bool guard, bool safe,
                         bool manual, bool one)
{
    SessionSettings s;
    s.environment = environment;
    s.environmentColour = colour;
    s.readOnly = readOnly;
    s.guardUpdates = guard;
    s.safeUpdates = safe;
    s.manualCommit = manual;
    s.oneSession = one;
    return s;
}

}  // namespace

// Every session setting survives the file, and only what is not the default
// is written: a profile of default settings is the line it always was.
TEST_F(ProfileFileTest, SessionSettingsRoundTripAndOnlyTheirNonDefaultsAreWritten)
{
    struct Case {
        SessionSettings settings;
        std::string attributes;  // what the element carries after `db`
    };
    const std::vector<Case> cases = {
        {SessionSettings(), ""},
        {Settings(Environment::Development, "", false, false, false, false, false), " environment=\"development\""},
        {Settings(Environment::Staging, "#12ab9f", false, false, false, false, false),
         " environment=\"staging\" environment_colour=\"#12ab9f\""},
        // Production is guarded unless the user said otherwise.
        {Settings(Environment::Production, "", false, true, false, false, false), " environment=\"production\""},
        {Settings(Environment::Production, "", false, false, false, false, false),
         " environment=\"production\" guard_updates=\"0\""},
        {Settings(Environment::None, "", true, true, true, true, true),
         " read_only=\"1\" guard_updates=\"1\" safe_updates=\"1\" manual_commit=\"1\" one_session=\"1\""},
        {Settings(Environment::None, "", false, false, false, true, false), " manual_commit=\"1\""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].attributes);
        const std::string path = dir.path + "/Orrery.ini";
        ::unlink(path.c_str());
        const wxString name = wxString::Format("p%zu", i);
        usedNames.push_back(name);
        SaveProfile(name, "h", "u", "pw", "3306", "d", TlsMode::Off, wxString(), SshSettings(),
                    cases[i].settings);
        ASSERT_TRUE(WaitForPasswordStores());
        const std::string line = "  <Conf name=\"" + name.utf8_string() +
                                 "\" ip=\"h\" user=\"u\" pwd=\"\" port=\"3306\" db=\"d\"" + cases[i].attributes +
                                 "/>\n";
        EXPECT_NE(FileText().find(line), std::string::npos) << FileText();
        const ProfileList list = Load();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_TRUE(SameSettings(list[0]->settings, cases[i].settings)) << FileText();
    }
}

// Attributes written by hand: any case of the words, a colour that is not
// "#rrggbb" ignored, an unknown environment taken for none.
TEST_F(ProfileFileTest, HandWrittenSessionAttributesAreReadLeniently)
{
    WriteFileBytes(dir.path + "/Orrery.ini",
                   "<xml>"
                   "<Conf name=\"old\" ip=\"h\"/>"
                   "<Conf name=\"prod\" environment=\"PRODUCTION\" environment_colour=\"#ABCDEF\"/>"
                   "<Conf name=\"unguarded\" environment=\"Production\" guard_updates=\"false\"/>"
                   "<Conf name=\"odd\" environment=\"qa\" environment_colour=\"red\" read_only=\"yes\" "
                   "manual_commit=\"maybe\" one_session=\"TRUE\" safe_updates=\"on\"/>"
                   "</xml>");
    const ProfileList list = Load();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(SameSettings(list[0]->settings, SessionSettings()));
    EXPECT_TRUE(SameSettings(list[1]->settings,
                             Settings(Environment::Production, "#abcdef", false, true, false, false, false)));
    EXPECT_TRUE(SameSettings(list[2]->settings,
                             Settings(Environment::Production, "", false, false, false, false, false)));
    EXPECT_TRUE(SameSettings(list[3]->settings,
                             Settings(Environment::None, "", true, false, true, false, true)));
}
