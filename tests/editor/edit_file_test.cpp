// Loading and saving files through a real editor, with the save dialog
// answered by the test hook.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/testing.h>

#include "editor/edit.h"
#include "editor/language_table.h"
#include "tests/support/expect_box.h"
#include "tests/support/real_dialogs.h"
#include "tests/support/screenshot.h"
#include "tests/support/wx_print.h"

namespace {

// Binary mode hands back the bytes as stored, so line ends and encodings can be compared exactly.
// A file that cannot be opened gives an empty string, not a failure.
std::string ReadBytes(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes as the function returns, so the bytes are in
// the file before a test loads it.
void WriteBytes(const wxString& path, const std::string& bytes)
{
    std::ofstream out(path.utf8_string(), std::ios::binary);
    out << bytes;
}

// Gives each test its own new folder and a real editor in a shown frame, so tests can reuse file
// names without meeting each other's files.
class EditFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/orrery-edit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        frame = new wxFrame(nullptr, wxID_ANY, "files", wxPoint(0, 0), wxSize(600, 300));
        edit = new Edit(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                        wxVSCROLL | wxSUNKEN_BORDER, true);
        frame->Show();
    }
    void TearDown() override
    {
        // Destroying a frame is put off until events are handled, hence the short run of the event
        // loop before the folder goes.
        frame->Destroy();
        RunPendingEvents(10);
        // Recursive, because tests leave files, subfolders, a pipe and a link behind.
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }
    wxString PathOf(const wxString& name) const { return wxFileName(dir, name).GetFullPath(); }

    wxString dir;
    wxFrame* frame = nullptr;
    // A child of the frame and destroyed with it; tests must not delete it.
    Edit* edit = nullptr;
};

TEST_F(EditFileTest, NonAsciiFileSurvivesLoadEditAndSave)
{
    // Mixes characters of two and three UTF-8 bytes with both kinds of line end, so converting
    // either on load or save shows up in the byte comparison below.
    const std::string original = "-- Grüße, naïve café\nselect '你好' as greeting;\r\nselect 1;\n";
    const wxString path = PathOf("roundtrip.sql");
    WriteBytes(path, original);

    ASSERT_TRUE(edit->LoadFile(path));
    EXPECT_EQ(edit->fileName, path);
    EXPECT_EQ(edit->GetText(), wxString::FromUTF8(original));
    EXPECT_FALSE(edit->Modified());
    // The load itself must not be undoable, or Undo would empty a freshly opened file.
    EXPECT_FALSE(edit->CanUndo());

    edit->AppendText(wxString::FromUTF8("-- ünïcödé\n"));
    EXPECT_TRUE(edit->Modified());
    EXPECT_TRUE(edit->SaveFile());
    EXPECT_EQ(ReadBytes(path), original + "-- ünïcödé\n");
    EXPECT_FALSE(edit->Modified());
}

TEST_F(EditFileTest, LoadingChoosesTheLanguageFromTheFileName)
{
    // The rows share one editor and their order counts: notes.txt expects Python only because
    // script.py came before it, and QUERY.SQL, whose capitals match no entry, keeps the SQL of
    // query.sql.
    struct Case {
        const char* name;
        int lexer;
        const char* language;  // the entry in effect afterwards
        bool keywordsStyled;
    };
    // Names that match no entry keep the previous lexer and entry, with every
    // style reset to the default look.
    const Case cases[] = {
        {"script.py", wxSTC_LEX_PYTHON, "Python", true},
        {"notes.txt", wxSTC_LEX_PYTHON, "Python", false},
        {"query.sql", wxSTC_LEX_SQL, "SQL", true},
        {"QUERY.SQL", wxSTC_LEX_SQL, "SQL", false},
        {"main.cpp", wxSTC_LEX_CPP, "C++", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = PathOf(c.name);
        // The same text in each file leaves the name as the only thing that can decide the
        // language.
        WriteBytes(path, "while x\n");
        ASSERT_TRUE(edit->LoadFile(path));
        EXPECT_EQ(edit->GetText(), "while x\n");
        EXPECT_EQ(edit->GetLexer(), c.lexer);
        ASSERT_NE(edit->language, nullptr);
        EXPECT_EQ(edit->language->name, c.language);
        // Styles the whole text now; otherwise styling waits until the text is painted and the
        // style read below might not be set yet.
        edit->Colourise(0, -1);
        // "while" is a keyword of all three lexers here.
        EXPECT_EQ(edit->GetStyleAt(0), 5);
        // The lexer still gives the word style 5 in the unmatched rows; only that style's bold and
        // blue are gone.
        EXPECT_EQ(edit->StyleGetBold(5), c.keywordsStyled);
        EXPECT_EQ(edit->StyleGetForeground(5) == wxColour("BLUE"), c.keywordsStyled);
    }
}

TEST_F(EditFileTest, UnreadableFileChangesNothing)
{
    ASSERT_EQ(::mkfifo(PathOf("pipe.sql").fn_str(), 0644), 0);
    ASSERT_TRUE(wxFileName::Mkdir(PathOf("folder.py")));
    struct Case {
        const char* name;
        const char* reason;
    };
    // A pipe would hold the window until someone writes to it.
    const Case cases[] = {
        {"missing.py", "No such file or directory"},
        {"folder.py", "it is a folder"},
        {"pipe.sql", "it is not a regular file"},
    };
    // An opened and then edited file gives a failed load something to spoil: text, name, modified
    // flag, undo history and lexer. Two of the bad names end in .py, so choosing the language
    // before the read succeeds would turn the SQL lexer into Python.
    const wxString opened = PathOf("opened.sql");
    WriteBytes(opened, "select 1;\n");
    ASSERT_TRUE(edit->LoadFile(opened));
    edit->AppendText("-- typed\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxString reason;
        EXPECT_FALSE(edit->LoadFile(PathOf(c.name), &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(edit->GetText(), "select 1;\n-- typed\n");
        EXPECT_EQ(edit->fileName, opened);
        EXPECT_TRUE(edit->Modified());
        EXPECT_TRUE(edit->CanUndo());
        EXPECT_EQ(edit->GetLexer(), wxSTC_LEX_SQL);
    }
}

TEST_F(EditFileTest, UnchangedEditorWritesNothing)
{
    // A fresh editor with no file name would otherwise ask for one: the test's
    // dialog hook fails the test if any dialog shows.
    EXPECT_TRUE(edit->SaveFile());
    // A path given by the caller does not force a write either: an unmodified editor reports
    // success and creates no file.
    EXPECT_TRUE(edit->SaveFile(PathOf("never.sql")));
    EXPECT_FALSE(wxFileExists(PathOf("never.sql")));

    const wxString path = PathOf("loaded.sql");
    WriteBytes(path, "select 1;\n");
    ASSERT_TRUE(edit->LoadFile(path));
    // With the file removed, a save that wrote anything would bring it back.
    ASSERT_TRUE(wxRemoveFile(path));
    EXPECT_TRUE(edit->SaveFile());
    EXPECT_FALSE(wxFileExists(path));
}

TEST_F(EditFileTest, SaveDialogCancelledOrAnswered)
{
    edit->SetText("select 'dialog';\n");
    // Starts as the opposite of the expected result, so the false checked below must come from
    // SaveFile.
    bool saved = true;
    wxTEST_DIALOG(saved = edit->SaveFile(), wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL));
    EXPECT_FALSE(saved);
    EXPECT_EQ(edit->fileName, "");
    EXPECT_TRUE(edit->Modified());

    const wxString path = PathOf("chosen.sql");
    // The cancelled save left the file name empty, which is why this second call asks again.
    wxTEST_DIALOG(saved = edit->SaveFile(), wxExpectModal<wxFileDialog>(path));
    EXPECT_TRUE(saved);
    EXPECT_EQ(edit->fileName, path);
    EXPECT_EQ(ReadBytes(path), "select 'dialog';\n");
    EXPECT_FALSE(edit->Modified());
}

TEST_F(EditFileTest, SaveChooserTakesAFullPathTypedIntoIt)
{
    // The chooser opens in the working folder, which holds a file of the same
    // name as the one typed with its full path.
    const wxString here = PathOf("here");
    const wxString there = PathOf("there");
    ASSERT_TRUE(wxFileName::Mkdir(here));
    ASSERT_TRUE(wxFileName::Mkdir(there));
    WriteBytes(here + "/x.sql", "keep me\n");
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before TearDown removes the folder it points into.
    const wxString oldFolder = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(here));
    edit->SetText("select 'typed';\n");
    bool saved = false;
    {
        // Must exist before SaveFile, which does not return until the chooser is closed; the block
        // ends its life right after the save.
        ChooserKeys keys("Save file", (there + "/x.sql").utf8_string(), ChooserKeys::NameField);
        saved = edit->SaveFile();
    }
    wxSetWorkingDirectory(oldFolder);
    EXPECT_TRUE(saved);
    EXPECT_EQ(edit->fileName, there + "/x.sql");
    EXPECT_EQ(ReadBytes(there + "/x.sql"), "select 'typed';\n");
    // Had only the name been taken from the typed path, this file would have been overwritten.
    EXPECT_EQ(ReadBytes(here + "/x.sql"), "keep me\n");
}

TEST_F(EditFileTest, UnwritablePathFailsAndKeepsTheChange)
{
    edit->SetText("select 2;\n");
    // The parent folders do not exist, so the save fails whatever the user's rights are.
    const wxString path = dir + "/no/such/dir/x.sql";
    bool saved = true;
    wxTEST_DIALOG(saved = edit->SaveFile(path),
                  ExpectBox("\"" + path + "\" could not be saved: No such file or directory.",
                            "Save file", wxID_OK));
    EXPECT_FALSE(saved);
    EXPECT_TRUE(edit->Modified());
}

TEST_F(EditFileTest, SavesThroughALinkAndRefusesAReadOnlyFile)
{
    const wxString target = PathOf("target.sql");
    WriteBytes(target, "select 'old';\n");
    // The link's target is relative and resolves against the link's own folder, not the working
    // folder.
    ASSERT_EQ(::symlink("target.sql", PathOf("link.sql").fn_str()), 0);
    ASSERT_TRUE(edit->LoadFile(PathOf("link.sql")));
    edit->SetText("select 'new';\n");
    EXPECT_TRUE(edit->SaveFile());
    EXPECT_EQ(ReadBytes(target), "select 'new';\n");
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it; a save that put a regular file
    // in the link's place is caught here.
    ASSERT_EQ(::lstat(PathOf("link.sql").fn_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    ::chmod(target.fn_str(), 0444);
    edit->SetText("select 'refused';\n");
    bool saved = true;
    // The message names the path the file was opened by, the link, although it is the target that
    // is read-only.
    wxTEST_DIALOG(saved = edit->SaveFile(),
                  ExpectBox("\"" + PathOf("link.sql") + "\" could not be saved: the file is read-only.",
                            "Save file", wxID_OK));
    EXPECT_FALSE(saved);
    EXPECT_TRUE(edit->Modified());
    EXPECT_EQ(ReadBytes(target), "select 'new';\n");
}

TEST_F(EditFileTest, FileIsSavedInTheEncodingItWasReadIn)
{
    // A Latin-1 file under a UTF-8 system opens with its text and goes back
    // as Latin-1; text Latin-1 cannot hold is saved as UTF-8 only on Yes.
    const wxString path = PathOf("latin1.sql");
    // The byte e9 is é in Latin-1, but followed by a quote it is not valid UTF-8, so the file
    // cannot be taken for UTF-8.
    WriteBytes(path, "select 'caf\xe9';\n");
    ASSERT_TRUE(edit->LoadFile(path));
    EXPECT_EQ(edit->GetText(), wxString::FromUTF8("select 'café';\n"));
    edit->AppendText(wxString::FromUTF8("-- über\n"));
    EXPECT_TRUE(edit->SaveFile());
    // The literal is split after \xfc because b and e are hex digits too and would be read as part
    // of the escape.
    EXPECT_EQ(ReadBytes(path), "select 'caf\xe9';\n-- \xfc" "ber\n");

    edit->AppendText(wxString::FromUTF8("-- 你好\n"));
    const wxString question = "The text holds characters that ISO-8859-1 (Latin-1), the encoding of \"" +
                              path + "\", cannot hold. Save it as UTF-8?";
    bool saved = true;
    // Answering No counts as a failed save: the file keeps its Latin-1 bytes and the editor its
    // change.
    wxTEST_DIALOG(saved = edit->SaveFile(), ExpectBox(question, "Save file", wxID_NO));
    EXPECT_FALSE(saved);
    EXPECT_TRUE(edit->Modified());
    EXPECT_EQ(ReadBytes(path), "select 'caf\xe9';\n-- \xfc" "ber\n");
    wxArrayString files;
    EXPECT_EQ(wxDir::GetAllFiles(dir, &files), 1u) << "no temporary file is left behind";

    wxTEST_DIALOG(saved = edit->SaveFile(), ExpectBox(question, "Save file", wxID_YES));
    EXPECT_TRUE(saved);
    // Yes converts the whole file, not just the new line: é and ü, one byte each before, are now
    // two.
    EXPECT_EQ(ReadBytes(path), "select 'café';\n-- über\n-- 你好\n");
    // From now on the file is UTF-8: no more questions.
    edit->AppendText("-- more\n");
    // The text still holds 你好, so an editor that still took the file for Latin-1 would ask again
    // here.
    EXPECT_TRUE(edit->SaveFile());
}

TEST_F(EditFileTest, ReadOnlyEditorNeverCountsAsModified)
{
    // The text goes in first, since a read-only editor takes no changes. The flag alone then makes
    // Modified false, and SaveFile returns true without writing.
    edit->SetText("select 3;\n");
    edit->SetReadOnly(true);
    EXPECT_FALSE(edit->Modified());
    EXPECT_TRUE(edit->SaveFile(PathOf("readonly.sql")));
    EXPECT_FALSE(wxFileExists(PathOf("readonly.sql")));
}

}  // namespace
