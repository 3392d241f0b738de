// A connection's environment on the real main window: the word on a band of
// its colour on the connection's tab, its server node and the status bar,
// readable in both appearances (checked on what the screen shows).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/aui/auibook.h>
#include <wx/treectrl.h>

#include "app/appearance.h"
#include "connect/new_connection.h"
#include "schema/schema_tree.h"
#include "tests/app/appearance_reset.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/screen_sample.h"
#include "ui/environment_colours.h"
#include "ui/environment_marks.h"
#include "ui/status_fields.h"
#include "ui/window_ids.h"

namespace {

wxAuiTabCtrl* TabRow(wxWindow* notebook)
{
    for (wxWindow* child : notebook->GetChildren())
        if (auto* tabs = wxDynamicCast(child, wxAuiTabCtrl))
            return tabs;
    return nullptr;
}

// How many pixels of the image are exactly that colour.
int PixelsOf(const wxImage& image, const wxColour& colour)
{
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (PixelAt(image, x, y) == colour)
                ++count;
    return count;
}

// The strongest contrast with `against` of any pixel inside the region of
// the image filled with `band` (its bounding box): the word written on it.
double WordContrastOnBand(const wxImage& image, const wxColour& band)
{
    int left = image.GetWidth(), right = -1, top = image.GetHeight(), bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (PixelAt(image, x, y) == band) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    double strongest = 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            strongest = std::max(strongest, ContrastRatio(PixelAt(image, x, y), band));
    return strongest;
}

class FrameEnvironmentTest : public FrameTest {
protected:
    void SetUp() override
    {
        std::remove(AppearanceFilePath().c_str());
        FrameTest::SetUp();
        frame->SetSize(1400, 700);
        for (Environment environment : {Environment::Development, Environment::Staging, Environment::Production}) {
            const wxString name = wxString::FromUTF8(EnvironmentFileName(environment));
            std::unique_ptr<DbSession> extra = ConnectTestSession(name, TestServerParams().db);
            extra->facts.params.settings.environment = environment;
            frame->editNotebook->AddEditPage(extra->handle, std::move(extra->facts), name);
            const int page = static_cast<int>(frame->editNotebook->GetPageCount()) - 1;
            FillServerNode(frame->editNotebook->PageConnection(page), frame->schemaTree, frame->editNotebook, name,
                           frame->dbChoice, true, page);
        }
        RunPendingEvents(50);
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        RestoreSystemAppearance();
    }

    wxTreeItemId NthServer(int index) const
    {
        wxTreeItemIdValue cookie;
        wxTreeItemId item = frame->schemaTree->GetFirstChild(frame->schemaTree->GetRootItem(), cookie);
        for (int i = 0; i < index && item.IsOk(); ++i)
            item = frame->schemaTree->GetNextChild(frame->schemaTree->GetRootItem(), cookie);
        return item;
    }
};

TEST_F(FrameEnvironmentTest, EachEnvironmentShowsItsWordOnAReadableBandInBothAppearances)
{
    const Environment environments[] = {Environment::None, Environment::Development, Environment::Staging,
                                        Environment::Production};
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Menu(dark ? ID_MENU_APPEARANCE_DARK : ID_MENU_APPEARANCE_LIGHT);
        for (int page = 0; page < 4; ++page) {
            const Environment environment = environments[page];
            SessionSettings settings;
            settings.environment = environment;
            const wxString word = wxString::FromUTF8(EnvironmentWord(environment));
            SCOPED_TRACE(word.utf8_string());
            frame->editNotebook->SetSelection(page);
            RunPendingEvents(50);

            // Status bar: the field's text is the word, its band is drawn over it.
            EXPECT_EQ(Status(static_cast<int>(StatusField::Environment)), word);
            wxWindow* badge = frame->statusBar->FindWindow("environmentBand");
            if (environment == Environment::None) {
                EXPECT_TRUE(!badge || !badge->IsShown());
            } else {
                ASSERT_NE(badge, nullptr);
                EXPECT_TRUE(badge->IsShown());
                const EnvironmentBand band = EnvironmentBandOn(settings, frame->statusBar->GetBackgroundColour());
                EXPECT_GE(ContrastRatio(band.band, frame->statusBar->GetBackgroundColour()), minimumContrast);
                wxColour shown;
                const double contrast = ScreenTextContrast(badge, wxRect(badge->GetClientSize()), &shown);
                EXPECT_EQ(shown, band.band);
                EXPECT_GE(contrast, minimumContrast);
            }

            // The server node: word first, on the band.
            const wxTreeItemId server = NthServer(page);
            ASSERT_TRUE(server.IsOk());
            const wxString label = frame->schemaTree->GetItemText(server);
            if (environment == Environment::None) {
                EXPECT_FALSE(label.Contains("Production") || label.Contains("Staging") ||
                             label.Contains("Development"))
                    << label;
            } else {
                EXPECT_TRUE(label.StartsWith(word + ": ")) << label;
                const wxColour background = frame->schemaTree->GetBackgroundColour();
                const EnvironmentBand band = EnvironmentBandOn(settings, background);
                EXPECT_EQ(frame->schemaTree->GetItemBackgroundColour(server), band.band);
                EXPECT_GE(ContrastRatio(band.band, background), minimumContrast);
                frame->schemaTree->Collapse(NthServer(0));
                frame->schemaTree->EnsureVisible(server);
                RunPendingEvents(20);
                wxRect rect;
                ASSERT_TRUE(frame->schemaTree->GetBoundingRect(server, rect, true));
                const wxImage shown = ScreenPart(frame->schemaTree, rect);
                ASSERT_TRUE(shown.IsOk());
                EXPECT_GT(PixelsOf(shown, band.band), rect.width * rect.height / 3);
                EXPECT_GE(WordContrastOnBand(shown, band.band), minimumContrast);
            }

            // The tab: the band with the word after the caption.
            wxAuiTabCtrl* tabs = TabRow(frame->editNotebook);
            ASSERT_NE(tabs, nullptr);
            const wxAuiNotebookPage& tab = tabs->GetPage(static_cast<size_t>(page));
            const wxImage shown = ScreenPart(tabs, tab.rect);
            if (!shown.IsOk())
                SaveScreenshot("env-debug");
            ASSERT_TRUE(shown.IsOk()) << tab.rect.x << " " << tab.rect.width << " " << tabs->GetClientSize().x;
            auto* art = dynamic_cast<EnvironmentTabArt*>(tabs->GetArtProvider());
            ASSERT_NE(art, nullptr);
            if (environment != Environment::None) {
                const EnvironmentBand band = EnvironmentBandOn(settings, art->TabColour(tab.active));
                EXPECT_GE(ContrastRatio(band.band, art->TabColour(tab.active)), minimumContrast);
                EXPECT_GT(PixelsOf(shown, band.band), 80);
                EXPECT_GE(WordContrastOnBand(shown, band.band), minimumContrast);
            }
        }
        SaveScreenshot(dark ? "environments-dark" : "environments-light");
    }
}

// A colour of the user's own that would not read on the background is moved
// towards black or white just far enough, keeping its hue.
TEST(EnvironmentColours, ChosenColoursAreMadeReadableOnEitherBackground)
{
    const char* colours[] = {"", "#ffff00", "#000000", "#ffffff", "#808080", "#336699"};
    for (Environment environment : {Environment::Development, Environment::Staging, Environment::Production})
        for (const char* colour : colours)
            for (const wxColour& background : {LightPalette().editorBackground, DarkPalette().editorBackground,
                                               wxColour("#f0f0f0"), wxColour("#3c3c3c")}) {
                SessionSettings settings;
                settings.environment = environment;
                settings.environmentColour = colour;
                const EnvironmentBand band = EnvironmentBandOn(settings, background);
                SCOPED_TRACE(std::string(colour) + " on " + background.GetAsString(wxC2S_HTML_SYNTAX).utf8_string());
                EXPECT_GE(ContrastRatio(band.band, background), minimumContrast);
                EXPECT_GE(ContrastRatio(band.text, band.band), minimumContrast);
            }
}

}  // namespace
