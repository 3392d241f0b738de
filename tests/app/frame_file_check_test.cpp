// An editor page's file changed, replaced or removed on disk by another
// program, noticed on the real frame when the page is shown again (page change,
// the window activated) and when the page is saved.
#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/text_file.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/temp_folder.h"
#include "ui/window_ids.h"

namespace {

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

void SetModified(const std::string& path, timespec when)
{
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The bytes the page would write for its text.
std::string PageBytes(Edit* editor)
{
    std::string bytes;
    EXPECT_TRUE(EncodeText(editor->GetText(), editor->fileEncoding, bytes));
    return bytes;
}

class FrameFileCheckTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        path = folder.File("query.sql");
        WriteBytes(path, "select 1;\n");
        ASSERT_TRUE(Editor()->LoadFile(wxString::FromUTF8(path)));
        // A second page, with no file, to change pages to.
        frame->editNotebook->AddEditPage(nullptr, "other");
        RunPendingEvents(20);
        ASSERT_EQ(frame->editNotebook->GetSelection(), 0);
    }

    Edit* FirstPage() const { return frame->editNotebook->GetPageEditors().front(); }

    void ShowPage(int index)
    {
        frame->editNotebook->SetSelection(index);
        RunPendingEvents(30);
    }

    // As the toolkit reports the user coming back to the window.
    void Activate()
    {
        wxActivateEvent event(wxEVT_ACTIVATE, true, frame->GetId());
        event.SetEventObject(frame);
        frame->HandleWindowEvent(event);
        RunPendingEvents(30);
    }

    wxString Question(bool unsaved) const
    {
        wxString text = "\"" + wxString::FromUTF8(path) + "\" was changed on disk by another program. Reload it?";
        if (unsaved)
            text += " The unsaved changes of this page would be lost.";
        return text;
    }

    wxString SaveQuestion(const char* since) const
    {
        return "\"" + wxString::FromUTF8(path) + "\" was changed on disk since it was " + since +
               ". Overwrite it?";
    }

    TempDir folder;
    std::string path;
};

TEST_F(FrameFileCheckTest, ChangedFileIsOfferedOnPageChangeAndActivation)
{
    // Moving to a page with no file, and back to an unchanged one, asks nothing
    // (a box nobody expected fails the test).
    ShowPage(1);
    Activate();
    ShowPage(0);
    Activate();

    // Yes: the new bytes, in an encoding found anew (Latin-1, CR LF), word for word.
    ShowPage(1);
    const std::string latin1 = "select 'caf\xe9' as x;\r\nselect 2;\r\n";
    WriteBytes(path, latin1);
    FirstPage()->GotoLine(1);
    wxTEST_DIALOG(ShowPage(0), ExpectBox(Question(false), "File changed", wxID_YES));
    EXPECT_EQ(FirstPage()->GetText(), wxString(latin1.data(), wxConvISO8859_1, latin1.size()));
    EXPECT_EQ(PageBytes(FirstPage()), latin1);
    EXPECT_FALSE(FirstPage()->Modified());
    EXPECT_EQ(FirstPage()->GetCurrentLine(), 1);
    // Reloaded, it is the page's file again: nothing more is asked.
    Activate();
    ShowPage(1);
    ShowPage(0);

    // No, on a page with unsaved changes: the question says they would go;
    // the text stays, and the same change is not asked about again.
    FirstPage()->AppendText("-- mine\n");
    WriteBytes(path, "select 3;\n");
    wxTEST_DIALOG(Activate(), ExpectBox(Question(true), "File changed", wxID_NO));
    const wxString kept = wxString(latin1.data(), wxConvISO8859_1, latin1.size()) + "-- mine\n";
    EXPECT_EQ(FirstPage()->GetText(), kept);
    EXPECT_TRUE(FirstPage()->Modified());
    Activate();
    ShowPage(1);
    ShowPage(0);
    EXPECT_EQ(FirstPage()->GetText(), kept);

    // A further change is a new one.
    WriteBytes(path, "select 4;\n");
    wxTEST_DIALOG(Activate(), ExpectBox(Question(true), "File changed", wxID_YES));
    EXPECT_EQ(FirstPage()->GetText(), "select 4;\n");
    EXPECT_FALSE(FirstPage()->Modified());
}

TEST_F(FrameFileCheckTest, ChangesThatKeepTheSizeAreNoticedAndPermissionsAreNot)
{
    struct Case {
        const char* what;
        std::string bytes;  // what is on disk afterwards
        bool asked;
        void (*change)(const std::string& path, const std::string& bytes);
    };
    const Case cases[] = {
        // Rewritten in place within the same second: only the nanoseconds differ.
        {"rewritten within the second", "select 5;\n", true,
         [](const std::string& path, const std::string& bytes) {
             const struct stat before = StatOf(path);
             WriteBytes(path, bytes);
             timespec when = before.st_mtim;
             when.tv_nsec = when.tv_nsec == 999999999 ? when.tv_nsec - 1 : when.tv_nsec + 1;
             SetModified(path, when);
         }},
        // Another file of the same size and time renamed over it.
        {"replaced by another file", "select 6;\n", true,
         [](const std::string& path, const std::string& bytes) {
             const struct stat before = StatOf(path);
             const std::string other = path + ".new";
             WriteBytes(other, bytes);
             SetModified(other, before.st_mtim);
             ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
         }},
        // The content is the same file's: nothing to reload.
        {"made read-only", "select 6;\n", false,
         [](const std::string& path, const std::string&) { ASSERT_EQ(::chmod(path.c_str(), 0444), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(path, c.bytes);
        ASSERT_EQ(StatOf(path).st_size, 10);
        if (c.asked) {
            wxTEST_DIALOG(Activate(), ExpectBox(Question(false), "File changed", wxID_YES));
        } else {
            Activate();
        }
        EXPECT_EQ(FirstPage()->GetText(), c.bytes);
    }
}

TEST_F(FrameFileCheckTest, DeletedOrRenamedFileIsToldOnceAndTheTextStays)
{
    const std::string away = folder.File("moved.sql");
    ASSERT_EQ(std::rename(path.c_str(), away.c_str()), 0);
    const wxString gone =
        "\"" + wxString::FromUTF8(path) + "\" was deleted or renamed on disk. Its text stays in this page.";
    wxTEST_DIALOG(Activate(), ExpectBox(gone, "File changed", wxID_OK));
    EXPECT_EQ(FirstPage()->GetText(), "select 1;\n");
    ShowPage(1);
    ShowPage(0);
    Activate();

    // Written there again by another program: a change like any other.
    WriteBytes(path, "select 7;\n");
    wxTEST_DIALOG(Activate(), ExpectBox(Question(false), "File changed", wxID_NO));
    EXPECT_EQ(FirstPage()->GetText(), "select 1;\n");

    // Gone again: told again, once.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    wxTEST_DIALOG(ShowPage(1); ShowPage(0), ExpectBox(gone, "File changed", wxID_OK));
    Activate();
    EXPECT_EQ(FirstPage()->GetText(), "select 1;\n");
}

TEST_F(FrameFileCheckTest, SaveAsksBeforeWritingOverANewerFile)
{
    FirstPage()->SetText("select 'page';\n");
    WriteBytes(path, "select 'disk';\n");
    const struct stat before = StatOf(path);

    // No: the file and the page stay as they are.
    wxTEST_DIALOG(Menu(ID_MENU_SAVE), ExpectBox(SaveQuestion("read"), "Save file", wxID_NO));
    EXPECT_EQ(FileBytes(path), "select 'disk';\n");
    EXPECT_EQ(StatOf(path).st_ino, before.st_ino);
    EXPECT_TRUE(FirstPage()->Modified());

    // Yes: written; the page's file is what it wrote, so neither coming back
    // nor the next save asks anything.
    wxTEST_DIALOG(Menu(ID_MENU_SAVE), ExpectBox(SaveQuestion("read"), "Save file", wxID_YES));
    EXPECT_EQ(FileBytes(path), "select 'page';\n");
    EXPECT_FALSE(FirstPage()->Modified());
    Activate();
    FirstPage()->AppendText("select 8;\n");
    Menu(ID_MENU_SAVE);
    EXPECT_EQ(FileBytes(path), "select 'page';\nselect 8;\n");

    // Changed after that save; declining the reload does not let Save write over it.
    WriteBytes(path, "select 'disk again';\n");
    FirstPage()->AppendText("select 9;\n");
    wxTEST_DIALOG(Activate(), ExpectBox(Question(true), "File changed", wxID_NO));
    wxTEST_DIALOG(Menu(ID_MENU_SAVE), ExpectBox(SaveQuestion("last saved"), "Save file", wxID_NO));
    EXPECT_EQ(FileBytes(path), "select 'disk again';\n");
    EXPECT_TRUE(FirstPage()->Modified());
}

TEST_F(FrameFileCheckTest, NewForgetsTheFile)
{
    Menu(ID_MENU_NEW);
    WriteBytes(path, "select 10;\n");
    Activate();
    ShowPage(1);
    ShowPage(0);
    EXPECT_EQ(FirstPage()->GetText(), "");
}

}  // namespace
