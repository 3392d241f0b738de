// Where the profile file lives: the working folder's Orrery.ini when there is
// one, else the per-user configuration folder.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>

#include "connect/profile_file.h"
#include "connect/profile_path.h"
#include "tests/connect/connect_test_support.h"

namespace {

// Returns the permission bits without the file type, or 0 if the path cannot be examined, which
// then fails a comparison with 0700.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

TEST(ProfilePathTest, WorkingFolderFileFirstThenTheConfigurationFolder)
{
    // Each constructor changes the working folder and XDG_CONFIG_HOME, but the cases pass all
    // three inputs to ProfileFilePath themselves. The objects are destroyed in reverse order, so
    // each one restores what it found.
    TempWorkDir withFile, withoutFile, withFolder;
    WriteFileBytes(withFile.path + "/Orrery.ini", "<xml></xml>");
    // A folder of that name is no profile file.
    ASSERT_EQ(::mkdir((withFolder.path + "/Orrery.ini").c_str(), 0700), 0);

    // An empty xdg or home stands for a variable that is not set.
    struct Case {
        const char* what;
        std::string workDir, xdg, home, expected;
    };
    const std::string with = withFile.path, without = withoutFile.path;
    // The order tried is the file in the working folder, then an absolute xdg, then home with
    // ".config". "/cfg/" must give "/cfg/orrery/Orrery.ini" without a doubled slash, while "cfg"
    // counts as unset. With nothing usable left, the path falls back to the working folder even
    // though no file is there.
    const std::vector<Case> cases = {
        {"file here, variable set", with, "/cfg", "/home/u", with + "/Orrery.ini"},
        {"file here, nothing set", with, "", "", with + "/Orrery.ini"},
        {"no file, variable set", without, "/cfg", "/home/u", "/cfg/orrery/Orrery.ini"},
        {"no file, variable with a slash at the end", without, "/cfg/", "/home/u",
         "/cfg/orrery/Orrery.ini"},
        {"no file, variable unset", without, "", "/home/u", "/home/u/.config/orrery/Orrery.ini"},
        {"no file, relative variable is ignored", without, "cfg", "/home/u",
         "/home/u/.config/orrery/Orrery.ini"},
        {"no file, no variable and no home", without, "", "", without + "/Orrery.ini"},
        {"no file, relative variable and no home", without, "cfg", "", without + "/Orrery.ini"},
        {"a folder named Orrery.ini", withFolder.path, "/cfg", "/home/u", "/cfg/orrery/Orrery.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProfileFilePath(c.workDir, c.xdg, c.home), c.expected);
    }
}

// Uses separate folders for the working folder and the configuration folder, so a test can tell
// which of the two a save went to.
class ProfileLocationTest : public testing::Test {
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

    // Waits for the password store here, so a caller that wraps this in wxTEST_DIALOG also catches
    // boxes posted after SaveProfile returns.
    void Save(const char* name)
    {
        usedNames.push_back(name);
        SaveProfile(name, "h", "u", "p", "1", "");
        EXPECT_TRUE(WaitForPasswordStores());
    }

    // Keeps the order of the list, so callers can check that the newest profile comes first.
    std::vector<wxString> LoadedNames()
    {
        choice->Clear();
        ProfileList list;
        LoadProfiles(choice, list);
        std::vector<wxString> names;
        for (const auto& profile : list)
            names.push_back(profile->name);
        return names;
    }

    TempWorkDir work;  // the working folder
    // Declared after work and so destroyed before it: it returns to work's folder and variable,
    // and work then restores the original ones.
    TempWorkDir other;  // holds the configuration folder
    wxFrame* frame = nullptr;
    wxChoice* choice = nullptr;
    std::vector<wxString> usedNames;
};

TEST_F(ProfileLocationTest, FirstSaveMakesAPrivateConfigurationFolderAndTheWorkingFileWinsLater)
{
    // (The second folder's constructor moved into it; the first is the one meant.)
    ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(work.path)));
    // This folder does not exist yet, so the save has to make two levels, "config" and "orrery"
    // within it.
    const std::string config = other.path + "/config";
    // Replaces the value set by the fixture's folders and puts it back at the end of the test,
    // before those folders are removed.
    ScopedEnv xdg("XDG_CONFIG_HOME", config);
    const std::string userFile = config + "/orrery/Orrery.ini";

    EXPECT_TRUE(LoadedNames().empty());
    EXPECT_FALSE(wxDirExists(wxString::FromUTF8(config))) << "reading made the folder";

    Save("per-user");
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(userFile)));
    // Both new levels must be closed to other users, not just the inner one.
    EXPECT_EQ(ModeOf(config), 0700u);
    EXPECT_EQ(ModeOf(config + "/orrery"), 0700u);
    EXPECT_TRUE(work.Entries().empty());
    EXPECT_EQ(LoadedNames(), std::vector<wxString>{"per-user"});

    // A profile file put into the working folder is the one used from then on.
    WriteFileBytes(work.path + "/Orrery.ini", "<xml><Conf name=\"local\"/></xml>");
    // Taken before the next save, to show afterwards that the per-user file was left alone.
    const std::string userText = ReadFileBytes(userFile);
    EXPECT_EQ(LoadedNames(), std::vector<wxString>{"local"});
    Save("second");
    // "second" joined "local" in the working folder's file, and "per-user" is not merged in from
    // the other one.
    EXPECT_EQ(LoadedNames(), (std::vector<wxString>{"second", "local"}));
    EXPECT_EQ(ReadFileBytes(userFile), userText);
}

TEST_F(ProfileLocationTest, ConfigurationFolderThatCannotBeMadeIsToldAndNothingIsSaved)
{
    // The working folder holds no profile file, so the save has to turn to the configuration
    // folder.
    ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(work.path)));
    // A plain file where the configuration folder should be.
    const std::string blocker = other.path + "/not-a-folder";
    // No folder can be made beneath a plain file, so creating "orrery" there fails whatever the
    // permissions are.
    WriteFileBytes(blocker, "x");
    ScopedEnv xdg("XDG_CONFIG_HOME", blocker);

    ShownMessage box;
    wxTEST_DIALOG(Save("blocked"), CaptureMessage(&box));
    EXPECT_EQ(box.caption, "Save profile");
    EXPECT_EQ(box.times, 1);
    EXPECT_NE(box.message.find(wxString::FromUTF8(blocker)), wxString::npos) << box.message;
    // The failed save must neither replace the blocking file nor fall back to the working folder,
    // and the password must stay out of the keyring.
    EXPECT_EQ(ReadFileBytes(blocker), "x");
    EXPECT_TRUE(work.Entries().empty());
    EXPECT_EQ(KeyringPassword("blocked"), "<none>");
}

}  // namespace
