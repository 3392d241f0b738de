// Files of ours replaced safely: links followed, mode and owner kept, a file
// nobody may write refused; a file of several names, or in a folder that may
// not be written, changed only once the new content is complete; a full disk.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include "tests/support/wx_print.h"
#include "ui/safe_file_writer.h"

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
         "", "other", "new",
         [](const std::string& d) {
             EXPECT_EQ(StatOf(d + "/f").st_ino, StatOf(d + "/other").st_ino);
             EXPECT_EQ(ReadBytes(d + "/f"), "new");
         }},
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

// Until Commit no name of the file shows any of the new bytes; dropped, every
// name keeps the old content; committed, every name has the new one.
TEST_F(SafeFileWriterTest, NoNameSeesTheNewContentBeforeCommit)
{
    const std::string old = "old content, longer than what is written before the stop";
    for (const bool linked : {false, true}) {
        for (const bool commit : {false, true}) {
            SCOPED_TRACE(std::string(linked ? "two names, " : "one name, ") + (commit ? "committed" : "dropped"));
            TearDown();
            SetUp();
            WriteBytes(dir + "/f", old);
            std::vector<std::string> names = {"f"};
            if (linked) {
                ASSERT_EQ(::link((dir + "/f").c_str(), (dir + "/other").c_str()), 0);
                names.push_back("other");
            }
            const ino_t inode = StatOf(dir + "/f").st_ino;
            {
                SafeFileWriter file;
                ASSERT_TRUE(file.Open(wxString(dir + "/f")));
                ASSERT_TRUE(file.Write("half", 4));
                for (const std::string& name : names)
                    EXPECT_EQ(ReadBytes(dir + "/" + name), old) << name << " while writing";
                if (commit) {
                    ASSERT_TRUE(file.Write(" and the rest", 13));
                    EXPECT_TRUE(file.Commit()) << file.Error();
                }
                // Otherwise dropped without Commit, as when a write fails half way.
            }
            for (const std::string& name : names)
                EXPECT_EQ(ReadBytes(dir + "/" + name), commit ? "half and the rest" : old) << name;
            if (linked) {
                EXPECT_EQ(StatOf(dir + "/other").st_ino, inode);
            }
            EXPECT_EQ(EntryCount(), names.size()) << "a temporary file stayed behind";
        }
    }
}

// A file system of 1 MB of its own (tmpfs), so that a write meets a full
// disk; unmounted again whatever the test does. Mounting needs the superuser.
class SmallDiskTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orrery-small-disk-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0) {
            ::rmdir(dir.c_str());
            dir.clear();
            GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(errno);
        }
    }
    void TearDown() override
    {
        if (dir.empty())
            return;
        ::umount2(dir.c_str(), MNT_DETACH);
        ::rmdir(dir.c_str());
    }

    std::string dir;
};

TEST_F(SmallDiskTest, AFullDiskLeavesEveryNameAsItWas)
{
    const std::string old(200 << 10, 'o');
    struct Case {
        const char* what;
        bool linked;
        std::size_t newBytes;
        bool fits;
    };
    // 1 MB: the old file takes 200 KB; a file of one name needs room for the
    // new content beside it; one of two names needs it twice (the complete
    // temporary file, then the copy into the file).
    const Case cases[] = {
        {"one name, room for the new content", false, 600 << 10, true},
        {"one name, no room", false, 900 << 10, false},
        {"two names, room for the content twice", true, 350 << 10, true},
        {"two names, room for the temporary file only", true, 600 << 10, false},
        {"two names, no room even for the temporary file", true, 1100 << 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink((dir + "/f").c_str());
        ::unlink((dir + "/other").c_str());
        WriteBytes(dir + "/f", old);
        ASSERT_EQ(ReadBytes(dir + "/f").size(), old.size());
        if (c.linked)
            ASSERT_EQ(::link((dir + "/f").c_str(), (dir + "/other").c_str()), 0);
        const std::string bytes(c.newBytes, 'n');
        SafeFileWriter file;
        ASSERT_TRUE(file.Open(wxString(dir + "/f")));
        const bool wrote = file.Write(bytes.data(), bytes.size());
        // Commit after a failed write drops what was written.
        const bool ok = file.Commit() && wrote;
        EXPECT_EQ(ok, c.fits) << file.Error();
        EXPECT_FALSE(file.Damaged());
        if (!c.fits) {
            EXPECT_EQ(file.Error(), "No space left on device");
        }
        EXPECT_EQ(ReadBytes(dir + "/f"), c.fits ? bytes : old);
        if (c.linked) {
            EXPECT_EQ(ReadBytes(dir + "/other"), c.fits ? bytes : old);
        }
        wxArrayString names;
        wxDir::GetAllFiles(wxString(dir), &names, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
        EXPECT_EQ(names.size(), c.linked ? 2u : 1u) << "a temporary file stayed behind";
    }
}

// As a user who is not the superuser (the tests run as root, who may write
// anything): a file of someone else is refused, and a file of one's own in a
// folder one may not write keeps its old content until the new one is
// complete (the temporary file goes elsewhere), then takes it in place.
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
            bool untouched = false;
            {
                SafeFileWriter file;
                untouched = file.Open(wxString(dir + "/mine")) && file.Write("partial", 7) &&
                            ReadBytes(dir + "/mine") == "old text, longer than the new";
            }
            untouched = untouched && ReadBytes(dir + "/mine") == "old text, longer than the new";
            const bool written = WriteFileSafely(wxString(dir + "/mine"), "new").empty();
            std::_Exit(refused && untouched && written ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    ::unsetenv(variable);
    EXPECT_EQ(ReadBytes(dir + "/root-owned"), "root's");
    EXPECT_EQ(ReadBytes(dir + "/mine"), "new");
    // In place: the same file, with its owner, and nothing else beside it.
    EXPECT_EQ(StatOf(dir + "/mine").st_ino, inode);
    wxArrayString names;
    wxDir::GetAllFiles(wxString(dir), &names, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(StatOf(dir + "/mine").st_uid, 65534u);
    wxFileName::Rmdir(wxString(dir), wxPATH_RMDIR_RECURSIVE);
}

}  // namespace
