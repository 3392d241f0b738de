// Files of ours replaced safely: links followed, mode and owner kept, a file
// nobody may write refused, and in place where no temporary file can be made.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include "editor/safe_file_writer.h"
#include "tests/support/wx_print.h"

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

class SafeFileWriterTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orrery-write-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { wxFileName::Rmdir(wxString(dir), wxPATH_RMDIR_RECURSIVE); }

    // Entries of the folder: no temporary file may be left behind.
    size_t EntryCount() const
    {
        wxArrayString names;
        wxDir::GetAllFiles(wxString(dir), &names, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
        return names.size();
    }

    std::string dir;
};

TEST_F(SafeFileWriterTest, ReplacesWhatTheUserMeant)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> setUp;  // makes "f" (and what else the case needs)
        const char* error;             // empty: written
        const char* file;              // the file whose content is checked
        std::string content;           // its content afterwards
        std::function<void(const std::string& dir)> check;
    };
    const mode_t mask = CurrentUmask();
    const Case cases[] = {
        {"a new file gets the usual mode", [](const std::string&) {}, "", "f", "new",
         [mask](const std::string& d) { EXPECT_EQ(StatOf(d + "/f").st_mode & 07777, 0666 & ~mask); }},
        {"an existing file keeps its mode",
         [](const std::string& d) {
             WriteBytes(d + "/f", "old old old");
             ::chmod((d + "/f").c_str(), 0640);
         },
         "", "f", "new",
         [](const std::string& d) { EXPECT_EQ(StatOf(d + "/f").st_mode & 07777, 0640u); }},
        {"a relative link is written through",
         [](const std::string& d) {
             ::mkdir((d + "/sub").c_str(), 0755);
             WriteBytes(d + "/sub/target", "old");
             ASSERT_EQ(::symlink("sub/target", (d + "/f").c_str()), 0);
         },
         "", "sub/target", "new",
         [](const std::string& d) {
             struct stat info {};
             ASSERT_EQ(::lstat((d + "/f").c_str(), &info), 0);
             EXPECT_TRUE(S_ISLNK(info.st_mode));
         }},
        {"a chain of links ending in a missing file creates it",
         [](const std::string& d) {
             ASSERT_EQ(::symlink((d + "/middle").c_str(), (d + "/f").c_str()), 0);
             ASSERT_EQ(::symlink("last", (d + "/middle").c_str()), 0);
         },
         "", "last", "new", nullptr},
        {"the owner is kept",
         [](const std::string& d) {
             WriteBytes(d + "/f", "old");
             ASSERT_EQ(::chown((d + "/f").c_str(), 65534, 65534), 0);
         },
         "", "f", "new",
         [](const std::string& d) {
             EXPECT_EQ(StatOf(d + "/f").st_uid, 65534u);
             EXPECT_EQ(StatOf(d + "/f").st_gid, 65534u);
         }},
        {"every hard link sees the new content",
         [](const std::string& d) {
             WriteBytes(d + "/f", "old content, longer than the new");
             ASSERT_EQ(::link((d + "/f").c_str(), (d + "/other").c_str()), 0);
         },
         "", "other", "new", nullptr},
        {"a read-only file is refused",
         [](const std::string& d) {
             WriteBytes(d + "/f", "old");
             ::chmod((d + "/f").c_str(), 0444);
         },
         "the file is read-only", "f", "old", nullptr},
        {"a folder is refused", [](const std::string& d) { ::mkdir((d + "/f").c_str(), 0755); },
         "it is a folder", nullptr, "", nullptr},
        {"a pipe is refused", [](const std::string& d) { ::mkfifo((d + "/f").c_str(), 0666); },
         "it is not a regular file", nullptr, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.setUp(dir);
        const size_t entries = EntryCount();
        const wxString error = WriteFileSafely(wxString(dir + "/f"), "new");
        EXPECT_EQ(error, c.error);
        if (c.file)
            EXPECT_EQ(ReadBytes(dir + "/" + c.file), c.content);
        if (c.check)
            c.check(dir);
        EXPECT_EQ(CurrentUmask(), mask);
        // A new file adds one entry; nothing else stays behind.
        EXPECT_LE(EntryCount(), entries + 1);
    }
}

TEST_F(SafeFileWriterTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    WriteBytes(dir + "/f", "old");
    {
        SafeFileWriter file;
        ASSERT_TRUE(file.Open(wxString(dir + "/f")));
        ASSERT_TRUE(file.Write("half", 4));
        // Dropped without Commit, as when a write fails half way.
    }
    EXPECT_EQ(ReadBytes(dir + "/f"), "old");
    EXPECT_EQ(EntryCount(), 1u);
}

// As a user who is not the superuser (the tests run as root, who may write
// anything): a file of someone else is refused, and a file of one's own in a
// folder one may not write is written in place.
TEST(SafeFileWriter, AsAnOrdinaryUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to become another user";
    // The child process runs this test again from the start: it finds the
    // folder the parent made through the environment.
    const char* const variable = "ORRERY_TEST_WRITER_FOLDER";
    const char* given = std::getenv(variable);
    std::string dir;
    ino_t inode = 0;
    if (given) {
        dir = given;
        inode = StatOf(dir + "/mine").st_ino;
    } else {
        char pattern[] = "/tmp/orrery-write-user-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        ::chmod(dir.c_str(), 0755);
        WriteBytes(dir + "/root-owned", "root's");
        ::chmod((dir + "/root-owned").c_str(), 0644);
        WriteBytes(dir + "/mine", "old text, longer than the new");
        ::chown((dir + "/mine").c_str(), 65534, 65534);
        inode = StatOf(dir + "/mine").st_ino;
        ::setenv(variable, dir.c_str(), 1);
    }

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(2);
            const bool refused =
                WriteFileSafely(wxString(dir + "/root-owned"), "x") == "Permission denied";
            const bool written = WriteFileSafely(wxString(dir + "/mine"), "new").empty();
            std::_Exit(refused && written ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    ::unsetenv(variable);
    EXPECT_EQ(ReadBytes(dir + "/root-owned"), "root's");
    EXPECT_EQ(ReadBytes(dir + "/mine"), "new");
    // In place: the same file, with its owner.
    EXPECT_EQ(StatOf(dir + "/mine").st_ino, inode);
    EXPECT_EQ(StatOf(dir + "/mine").st_uid, 65534u);
    wxFileName::Rmdir(wxString(dir), wxPATH_RMDIR_RECURSIVE);
}

}  // namespace
