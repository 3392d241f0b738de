// The light and dark palettes: every text colour readable on what it is drawn
// on, checked on the tables themselves and on real editors.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "editor/edit.h"
#include "editor/language_table.h"
#include "editor/style_colours.h"
#include "editor/style_table.h"
#include "tests/support/screenshot.h"
#include "tests/support/wx_print.h"
#include "ui/palette.h"

namespace {

std::string Hex(const wxColour& colour)
{
    return colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
}

TEST(ContrastRatio, FollowsTheWcagDefinition)
{
    struct Case {
        const char* first;
        const char* second;
        double ratio;
    };
    const Case cases[] = {
        {"#000000", "#FFFFFF", 21.0},
        {"#FFFFFF", "#000000", 21.0},  // either order
        {"#777777", "#777777", 1.0},
        {"#777777", "#FFFFFF", 4.48},  // the grey that just fails AA
        {"#767676", "#FFFFFF", 4.54},  // and the one that just passes
        {"#FF0000", "#FFFFFF", 4.0},
        {"#0000FF", "#FFFFFF", 8.59},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ContrastRatio(wxColour(c.first), wxColour(c.second)), c.ratio, 0.01)
            << c.first << " on " << c.second;
}

TEST(ReadableOn, KeepsReadableColoursAndMovesOthersJustFarEnough)
{
    struct Case {
        const char* colour;
        const char* background;
        bool kept;
    };
    const Case cases[] = {
        {"#0000FF", "#FFFFFF", true},
        {"#000000", "#FFFFFF", true},
        {"#00FFFF", "#FFFFFF", false},  // cyan on white
        {"#FF0000", "#FFFFFF", false},
        {"#000080", "#1E1E1E", false},  // navy on a dark background
        {"#D4D4D4", "#1E1E1E", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.colour) + " on " + c.background);
        const wxColour colour(c.colour);
        const wxColour background(c.background);
        const wxColour readable = ReadableOn(colour, background);
        EXPECT_GE(ContrastRatio(readable, background), minimumContrast);
        EXPECT_EQ(readable == colour, c.kept) << Hex(readable);
        if (!c.kept) {
            // Darker on a light background, lighter on a dark one, and no
            // further than needed: one step back would not read.
            const bool lightBackground = RelativeLuminance(background) > 0.5;
            EXPECT_EQ(RelativeLuminance(readable) < RelativeLuminance(colour), lightBackground);
            EXPECT_LT(ContrastRatio(readable, background), minimumContrast + 0.5) << Hex(readable);
        }
    }
}

// Every row of the style table, in both palettes.
TEST(Palettes, EveryStyleReadsOnTheEditorBackground)
{
    for (bool dark : {false, true}) {
        const Palette& palette = PaletteFor(dark);
        EXPECT_EQ(palette.dark, dark);
        for (int row = 0; row < STYLE_TYPE_COUNT; ++row) {
            const wxColour text = StyleForeground(row, dark);
            EXPECT_GE(ContrastRatio(text, palette.editorBackground), minimumContrast)
                << (dark ? "dark " : "light ") << StyleTable[row].name << " " << Hex(text) << " on "
                << Hex(palette.editorBackground);
        }
    }
}

TEST(Palettes, DarkPaletteIsDarkAndLightPaletteKeepsTheStyleTableWhereItReads)
{
    EXPECT_LT(RelativeLuminance(DarkPalette().editorBackground), 0.05);
    EXPECT_LT(RelativeLuminance(DarkPalette().gridBackground), 0.05);
    EXPECT_EQ(LightPalette().editorBackground, *wxWHITE);
    for (int row = 0; row < STYLE_TYPE_COUNT; ++row) {
        const wxColour table(StyleTable[row].foreground);
        if (ContrastRatio(table, *wxWHITE) >= minimumContrast)
            EXPECT_EQ(StyleForeground(row, false), table) << StyleTable[row].name;
    }
}

TEST(Palettes, EveryOtherTextReadsOnItsBackground)
{
    for (bool dark : {false, true}) {
        const Palette& p = PaletteFor(dark);
        struct Pair {
            const char* what;
            wxColour text;
            wxColour background;
        };
        std::vector<Pair> pairs = {
            {"editor text", p.editorText, p.editorBackground},
            {"line numbers", p.lineNumberText, p.lineNumberBackground},
            {"matching brace", p.braceText, p.braceBackground},
            {"bad brace", p.badBraceText, p.editorBackground},
            {"grid cells", p.gridText, p.gridBackground},
            {"grid labels", p.gridLabelText, p.gridLabelBackground},
            {"changed cells", p.gridText, p.gridChangedBackground},
            {"added rows", p.gridText, p.gridAddedBackground},
            {"rows to be deleted", p.gridText, p.gridDeletedBackground},
            {"columns never written", p.gridText, p.gridReadOnlyBackground},
            {"NULL in a grid", p.gridNullText, p.gridBackground},
            {"messages", p.messageText, p.messageBackground},
            {"error messages", p.messageError, p.messageBackground},
            {"plan background", p.planText, p.planBackground},
        };
        if (p.paneCaptionText.IsOk())
            pairs.push_back({"pane captions", p.paneCaptionText, p.paneCaption});
        if (p.tabText.IsOk()) {
            pairs.push_back({"tabs", p.tabText, p.tabBackground});
            pairs.push_back({"chosen tab", p.tabText, p.activeTabBackground});
        }
        // Plan boxes are filled by their share of the cost, anywhere between
        // the two ends.
        for (int share = 0; share <= 10; ++share) {
            const double t = share / 10.0;
            const wxColour& a = p.planCheapBox;
            const wxColour& b = p.planCostlyBox;
            auto mix = [t](int from, int to) { return static_cast<unsigned char>(from + (to - from) * t + 0.5); };
            pairs.push_back({"plan box", p.planText,
                             wxColour(mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()))});
        }
        for (const Pair& pair : pairs)
            EXPECT_GE(ContrastRatio(pair.text, pair.background), minimumContrast)
                << (dark ? "dark " : "light ") << pair.what << " " << Hex(pair.text) << " on "
                << Hex(pair.background);
    }
}

class EditorPaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "palette", wxPoint(0, 0), wxSize(600, 300));
        edit = new Edit(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL, false);
        frame->Show();
    }
    void TearDown() override
    {
        UseDarkColours(false);
        frame->Destroy();
        RunPendingEvents(10);
    }
    wxFrame* frame = nullptr;
    Edit* edit = nullptr;
};

// What the editor really shows, for every language and both palettes, also
// after switching palettes on an editor that exists already.
TEST_F(EditorPaletteTest, EveryLexerStyleOfEveryLanguageReads)
{
    for (bool dark : {true, false, true}) {
        UseDarkColours(dark);
        for (int entry = 0; entry < LANGUAGE_COUNT; ++entry) {
            const LanguageInfo& language = LanguageTable()[entry];
            ASSERT_TRUE(edit->ApplyLanguage(language.name));
            // The palette may change after the language was applied.
            UseDarkColours(!dark);
            edit->ApplyColours();
            UseDarkColours(dark);
            edit->ApplyColours();
            const wxColour background = edit->StyleGetBackground(wxSTC_STYLE_DEFAULT);
            EXPECT_EQ(background, PaletteFor(dark).editorBackground);
            for (int slot = 0; slot < 32; ++slot) {
                EXPECT_EQ(edit->StyleGetBackground(slot), background) << slot;
                EXPECT_GE(ContrastRatio(edit->StyleGetForeground(slot), background), minimumContrast)
                    << (dark ? "dark " : "light ") << language.name << " slot " << slot;
            }
            for (int style : {wxSTC_STYLE_DEFAULT, wxSTC_STYLE_LINENUMBER, wxSTC_STYLE_BRACELIGHT,
                              wxSTC_STYLE_BRACEBAD})
                EXPECT_GE(ContrastRatio(edit->StyleGetForeground(style), edit->StyleGetBackground(style)),
                          minimumContrast)
                    << style;
            EXPECT_EQ(edit->GetCaretForeground(), PaletteFor(dark).caret);
            EXPECT_EQ(edit->IndicatorGetForeground(Edit::failureIndicator), PaletteFor(dark).failureMark);
        }
    }
}

}  // namespace
