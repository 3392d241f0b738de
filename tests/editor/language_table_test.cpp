// File-name matching and the application of each language to a real editor.
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "editor/edit.h"
#include "editor/language_lookup.h"
#include "editor/language_table.h"
#include "tests/support/screenshot.h"
#include "tests/support/wx_print.h"
#include "ui/palette.h"

namespace {

// An empty language means that no entry matches the name.
struct FileNameCase {
    const char* fileName;
    const char* language;
};

TEST(LanguageForFile, MatchesLoweredPatternsAgainstTheNameAsWritten)
{
    // The extension is what follows the last dot, so "archive.tar.sql" counts as "sql". It has to
    // match as a whole: "a.pyc" is not taken for a Python file because of its "py".
    const FileNameCase cases[] = {
        {".sql", "SQL"},
        {"x.sql", "SQL"},
        {"x.SQL", ""},  // only the patterns are lowered
        {"archive.tar.sql", "SQL"},
        {"a.py", "Python"},
        {"a.pyw", "Python"},
        {"a.pyc", ""},
        {"main.cpp", "C++"},
        {"plugin.sma", "C++"},
        {"x.H", ""},
        {"x.txt", ""},
        {"Makefile", ""},
        {"sql", "SQL"},          // no dot: the whole name counts as the extension
        {"*.txt", "<default>"},  // "*.*" only matches a name that is itself a pattern
        {"", ""},
    };
    for (const FileNameCase& c : cases)
        EXPECT_EQ(Edit::LanguageForFile(c.fileName), wxString(c.language)) << c.fileName;
}

TEST(FilePatternMatches, WholeNameBaseAndExtensionPatterns)
{
    struct Case {
        const char* pattern;
        const char* fileName;
        bool matches;
    };
    // For a pattern ending in ".*" the name up to its last dot must equal the base.
    // "makefile.in.bak" has the base "makefile.in" and fails, as does "gnumakefile.in", since a
    // matching tail is not enough. Case counts as well.
    const Case cases[] = {
        {"makefile.*", "makefile.in", true},
        {"makefile.*", "makefile", true},
        {"makefile.*", "Makefile.in", false},
        {"makefile.*", "makefile.in.bak", false},
        {"makefile.*", "gnumakefile.in", false},
        {"*.py", "a.py", true},
        {"*.py", "a.pyc", false},
        {"*.py", "py", true},
        {"readme.txt", "readme.txt", true},
        {"readme.txt", "readme.txt2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilePatternMatches(c.pattern, c.fileName), c.matches)
            << c.pattern << " / " << c.fileName;
}

class ApplyLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "languages", wxPoint(0, 0), wxSize(600, 300));
        // The frame is the parent and owns the editor, so destroying the frame in TearDown is
        // enough.
        edit = new Edit(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                        wxVSCROLL | wxSUNKEN_BORDER, false);
        frame->Show();
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents(10);
    }

    // The lexer style of the first occurrence of word in the text.
    int StyleOfWord(const wxString& word)
    {
        // Find returns a character index, while GetStyleAt expects a byte position. The two agree
        // only as long as the test texts are plain ASCII.
        const int position = edit->GetText().Find(word);
        EXPECT_NE(position, wxNOT_FOUND) << word;
        // No style has the number -1, so a missing word also fails the caller's comparison.
        return position == wxNOT_FOUND ? -1 : edit->GetStyleAt(position);
    }

    wxFrame* frame = nullptr;
    Edit* edit = nullptr;
};

// A word may carry a leading space to pick out its place: " x" in the SQL text finds the last x,
// and the style compared is that of the space.
struct WordStyle {
    const char* word;
    int style;
};
struct StyleLook {
    int style;
    // The style table's colour name, as the light palette shows it (made
    // readable on white where it is too pale).
    const char* colour;
    bool bold;
    bool italic;
};
// What one entry is expected to do to an editor: the style of sample words in text, the look of
// single styles, and the folding setup.
struct LanguageCase {
    const char* name;
    int lexer;
    const char* text;
    std::vector<WordStyle> words;
    std::vector<StyleLook> looks;
    // 0 means that the language does not fold; the margin must then ignore clicks too.
    int foldWidth;
    // These must read "1"; the other names in allFoldProperties must read "0".
    std::vector<const char*> foldPropertiesOn;
};

// All cases run on the same editor, so each language also has to undo the one before it. The
// default entry comes last and must switch off the folding and clear the bold keyword style that
// Python set.
TEST_F(ApplyLanguageTest, EachEntrySetsLexerKeywordsLooksAndFolding)
{
    const LanguageCase cases[] = {
        {"SQL", 7,
         "select a from t join u on a = 1 or b = 'str' -- note\n/* c */ x",
         {{"select", 5}, {"from", 5}, {"join", 5}, {"or", 5}, {"1", 4}, {"'str'", 7},
          {"-- note", 2}, {"/* c */", 1}, {"=", 10}, {" x", 0}},
         {{5, "BLUE", true, false},
          {4, "SIENNA", false, false},
          {1, "FOREST GREEN", false, false},
          {2, "FOREST GREEN", false, false},
          {7, "RED", false, false},
          {10, "BLACK", true, false},
          {15, "FOREST GREEN", false, true},
          {16, "DARK BLUE", false, false},
          {20, "BLACK", false, false}},  // a slot the entry leaves empty: plain text
         16,
         {"fold", "fold.comment", "fold.compact", "fold.preprocessor"}},
        {"C++", 3,
         "int file; /** \\brief x */ return 0;",
         {{"int", 5}, {"file", 16}, {"brief", 17}, {"return", 5}, {"0", 4}},
         {{5, "BLUE", true, false},
          {16, "DARK BLUE", false, false},
          {17, "CORNFLOWER BLUE", false, false},
          {15, "FOREST GREEN", false, true},
          {18, "RED", false, false}},
         16,
         {"fold", "fold.comment", "fold.compact", "fold.preprocessor"}},
        {"Python", 2,
         "def f(): return BEGIN # c",
         {{"def", 5}, {"return", 5}, {"BEGIN", 14}, {"# c", 1}},
         {{5, "BLUE", true, false},
          {1, "FOREST GREEN", false, false},
          {13, "BROWN", false, false},
          {14, "BLACK", false, false}},
         16,
         {"fold", "fold.comment.python", "fold.quotes.python"}},
        {"<default>", 9,
         "key=select",
         {{"select", 0}},
         {{0, "BLACK", false, false}, {5, "BLACK", false, false}},
         0,
         {}},
    };
    // Every fold property that is checked, including the HTML ones that no case expects to be on.
    // A name left out here would not be noticed if it stayed on from an earlier language.
    const char* const allFoldProperties[] = {
        "fold",      "fold.comment",           "fold.compact",        "fold.preprocessor",
        "fold.html", "fold.html.preprocessor", "fold.comment.python", "fold.quotes.python"};

    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(edit->ApplyLanguage(c.name));
        EXPECT_EQ(edit->GetLexer(), c.lexer);
        ASSERT_NE(edit->language, nullptr);
        EXPECT_EQ(edit->language->name, wxString(c.name));

        edit->SetText(c.text);
        // Styles the whole text at once. Scintilla otherwise styles text when it needs to show it,
        // and GetStyleAt could return styles that are not up to date.
        edit->Colourise(0, -1);
        for (const WordStyle& w : c.words)
            EXPECT_EQ(StyleOfWord(w.word), w.style) << w.word;
        for (const StyleLook& look : c.looks) {
            // The expected colour goes through ReadableOn as well: RED reaches only 4.0 on white
            // and is expected darker, while BLUE is expected unchanged.
            EXPECT_EQ(edit->StyleGetForeground(look.style), ReadableOn(wxColour(look.colour), *wxWHITE))
                << "style " << look.style;
            EXPECT_EQ(edit->StyleGetBackground(look.style), *wxWHITE) << "style " << look.style;
            EXPECT_EQ(edit->StyleGetBold(look.style), look.bold) << "style " << look.style;
            EXPECT_EQ(edit->StyleGetItalic(look.style), look.italic) << "style " << look.style;
            EXPECT_EQ(edit->StyleGetSize(look.style), 10) << "style " << look.style;
        }

        EXPECT_EQ(edit->GetMarginWidth(2), c.foldWidth);
        EXPECT_EQ(edit->GetMarginSensitive(2), c.foldWidth != 0);
        EXPECT_EQ(edit->GetMarginWidth(0), 0);
        EXPECT_EQ(edit->GetMarginWidth(1), 0);
        EXPECT_EQ(edit->GetMarginType(0), wxSTC_MARGIN_NUMBER);
        EXPECT_EQ(edit->GetMarginMask(2), static_cast<int>(wxSTC_MASK_FOLDERS));
        for (const char* property : allFoldProperties) {
            bool on = false;
            // Comparing as wxString compares the characters; two const char pointers would compare
            // addresses.
            for (const char* expected : c.foldPropertiesOn)
                on = on || wxString(expected) == property;
            EXPECT_EQ(edit->GetProperty(property), on ? "1" : "0") << property;
        }
        // These settings do not depend on the language: four spaces instead of tabs, and an edge
        // column of 80 that is set but not drawn.
        EXPECT_FALSE(edit->GetUseTabs());
        EXPECT_EQ(edit->GetIndent(), 4);
        EXPECT_EQ(edit->GetTabWidth(), 4);
        EXPECT_EQ(edit->GetEdgeColumn(), 80);
        EXPECT_EQ(edit->GetEdgeMode(), wxSTC_EDGE_NONE);
    }
}

// No ApplyLanguage call here: the constructor alone has to give the SQL lexer and a fold margin
// that takes clicks.
TEST_F(ApplyLanguageTest, NewEditorIsAnSqlEditor)
{
    ASSERT_NE(edit->language, nullptr);
    EXPECT_EQ(edit->language->name, "SQL");
    EXPECT_EQ(edit->GetLexer(), wxSTC_LEX_SQL);
    EXPECT_EQ(edit->GetMarginWidth(2), 16);
    EXPECT_TRUE(edit->GetMarginSensitive(2));
    EXPECT_EQ(edit->GetMarginWidth(0), 0);
    EXPECT_FALSE(edit->GetReadOnly());
    EXPECT_FALSE(edit->GetOvertype());
    EXPECT_EQ(edit->GetWrapMode(), wxSTC_WRAP_NONE);
    EXPECT_EQ(edit->GetViewWhiteSpace(), wxSTC_WS_INVISIBLE);
}

// A false return does not mean that nothing changed. The lexer, the language pointer and the fold
// margin stay as Python set them, but the styles fall back to plain text.
TEST_F(ApplyLanguageTest, UnknownNameKeepsLexerAndMarginsButResetsEveryStyle)
{
    ASSERT_TRUE(edit->ApplyLanguage("Python"));
    // Names are compared with their case, so "python" is as unknown as the empty name.
    EXPECT_FALSE(edit->ApplyLanguage("python"));
    EXPECT_FALSE(edit->ApplyLanguage(""));
    EXPECT_EQ(edit->GetLexer(), wxSTC_LEX_PYTHON);
    EXPECT_EQ(edit->language->name, "Python");
    EXPECT_EQ(edit->GetMarginWidth(2), 16);
    const wxColour plain = edit->StyleGetForeground(wxSTC_STYLE_DEFAULT);
    // In Python, styles 1, 5 and 13 have looks of their own, green, bold blue and brown, so the
    // reset shows on them.
    for (int style : {0, 1, 5, 10, 13}) {
        EXPECT_EQ(edit->StyleGetForeground(style), plain) << style;
        EXPECT_FALSE(edit->StyleGetBold(style)) << style;
    }
}

}  // namespace
