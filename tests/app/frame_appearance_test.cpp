// View > Appearance and the desktop's appearance, on the real main window:
// what the screen shows is sampled, and the setting's file.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtk/gtk.h>
#include <wx/aui/framemanager.h>
#include <wx/aui/dockart.h>
#include <wx/aui/auibook.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include "app/appearance.h"
#include "app/frame_pictures.h"
#include "resources/tree_pictures.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/message_page.h"
#include "tests/support/screen_sample.h"
#include "ui/palette.h"
#include "ui/window_ids.h"

namespace {

// Blanks around name and value and a carriage return are allowed, but the value's spelling must
// match exactly. Anything else, a missing name included, falls back to System.
TEST(AppearanceText, ReadsTheSettingAndDefaultsToSystem)
{
    struct Case {
        const char* text;
        Appearance appearance;
    };
    const Case cases[] = {
        {"Appearance=Dark\n", Appearance::Dark},
        {"Appearance=Light", Appearance::Light},
        {"Appearance=System\n", Appearance::System},
        {"  Appearance = Dark \r\n", Appearance::Dark},
        {"other=1\nAppearance=Light\n", Appearance::Light},
        {"Appearance=Dark\nAppearance=Light\n", Appearance::Light},  // the last one counts
        {"Appearance=dark\n", Appearance::System},                   // names as written
        {"Appearance=Purple\n", Appearance::System},
        {"", Appearance::System},
        {"Dark\n", Appearance::System},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseAppearanceText(c.text), c.appearance) << c.text;
    // What AppearanceText writes has to be read back as the same setting, or a choice would be
    // lost at the next start.
    for (Appearance a : {Appearance::System, Appearance::Light, Appearance::Dark})
        EXPECT_EQ(ParseAppearanceText(AppearanceText(a)), a);
}

// The second argument says whether the desktop is dark. Light and Dark are each tried against the
// opposite desktop, which must not change the outcome.
TEST(UsesDarkColours, DesktopDecidesOnlyForSystem)
{
    EXPECT_FALSE(UsesDarkColours(Appearance::System, false));
    EXPECT_TRUE(UsesDarkColours(Appearance::System, true));
    EXPECT_FALSE(UsesDarkColours(Appearance::Light, true));
    EXPECT_TRUE(UsesDarkColours(Appearance::Dark, false));
}

// One sign is enough: the first or the second flag, or a theme name with "dark" in it, in either
// case of the D.
TEST(DesktopLooksDark, TheToolkitThePreferenceOrTheThemeName)
{
    EXPECT_FALSE(DesktopLooksDark(false, false, "Adwaita"));
    EXPECT_TRUE(DesktopLooksDark(true, false, "Adwaita"));
    EXPECT_TRUE(DesktopLooksDark(false, true, "Adwaita"));
    EXPECT_TRUE(DesktopLooksDark(false, false, "Adwaita-dark"));
    EXPECT_TRUE(DesktopLooksDark(false, false, "Yaru-Dark"));
    EXPECT_FALSE(DesktopLooksDark(false, false, ""));
}

// A file that is not there reads as an empty text, so the comparison with the setting fails
// instead of the reading.
std::string FileText(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The row of tabs of an AUI notebook.
wxAuiTabCtrl* TabRow(wxWindow* notebook)
{
    for (wxWindow* child : notebook->GetChildren())
        if (auto* tabs = wxDynamicCast(child, wxAuiTabCtrl))
            return tabs;
    return nullptr;
}

class FrameAppearanceTest : public FrameTest {
protected:
    void SetUp() override
    {
        // Before the base class's SetUp, since a new main window takes its colours from this file.
        std::remove(AppearanceFilePath().c_str());
        FrameTest::SetUp();
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        std::remove(AppearanceFilePath().c_str());
        // The setting in use and the toolkit's dark preference belong to the process, not to the
        // window; left dark, they would colour the next test's window.
        SetCurrentAppearance(Appearance::System);
        if (GtkSettings* settings = gtk_settings_get_default())
            g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
        RunPendingEvents(50);
    }

    // The lower half of the editor page (no text there), of the query log,
    // and the first cell of the first grid.
    double EditorLuminance()
    {
        const wxSize size = Editor()->GetClientSize();
        return ScreenLuminance(Editor(), wxRect(40, size.y / 2, size.x - 80, size.y / 2 - 20));
    }
    double QueryLogLuminance()
    {
        const wxSize size = frame->queryLog->GetClientSize();
        return ScreenLuminance(frame->queryLog, wxRect(size.x / 2, 0, size.x / 2 - 20, size.y - 20));
    }
    double GridLuminance()
    {
        const auto& grids = frame->CurrentResults()->GetGrids();
        if (grids.empty())
            return -1;
        wxGrid* grid = grids.front();
        return ScreenLuminance(grid->GetGridWindow(), grid->CellToRect(0, 0).Deflate(1));
    }
    wxColour MessageColourAt(long position)
    {
        return ::MessageColourAt(frame->CurrentResults(), position);
    }
    bool Checked(int id) { return frame->GetMenuBar()->IsChecked(id); }
};

TEST_F(FrameAppearanceTest, ViewMenuSwitchesEditorsGridsMessagesAndLogAndKeepsTheSetting)
{
    EXPECT_TRUE(Checked(ID_MENU_APPEARANCE_SYSTEM));
    EXPECT_FALSE(DarkColoursInUse());  // Xvfb's desktop is light
    frame->RunOnCurrentPage("select 'Telescope' as product, 249 as price; select * from nowhere_at_all", false);
    WaitForRuns();
    ASSERT_EQ(frame->CurrentResults()->GetGrids().size(), 1u);
    const wxString messages = MessageText(frame->CurrentResults());
    const long error = messages.Find("Error");
    ASSERT_NE(error, wxNOT_FOUND) << messages;
    Editor()->SetText("select * from customers;\n");
    frame->CurrentResults()->ShowPage(ResultPageName::Result);

    struct Step {
        int item;
        bool dark;
        const char* setting;
        const char* screenshot;
    };
    const Step steps[] = {
        {ID_MENU_APPEARANCE_DARK, true, "Appearance=Dark\n", "main-window-dark"},
        {ID_MENU_APPEARANCE_LIGHT, false, "Appearance=Light\n", "main-window-light"},
        {ID_MENU_APPEARANCE_DARK, true, "Appearance=Dark\n", nullptr},
        {ID_MENU_APPEARANCE_SYSTEM, false, "Appearance=System\n", nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.setting);
        Menu(step.item);
        EXPECT_TRUE(Checked(step.item));
        EXPECT_EQ(DarkColoursInUse(), step.dark);
        EXPECT_EQ(FileText(AppearanceFilePath()), step.setting);
        const Palette& palette = PaletteFor(step.dark);

        // What the screen shows, once the toolkit has repainted after the
        // theme's change.
        auto looks = [&](double luminance, double dark, double light) {
            return step.dark ? luminance >= 0 && luminance < dark : luminance > light;
        };
        EXPECT_TRUE(WaitUntil([&] { return looks(EditorLuminance(), 0.05, 0.9); }, 5000)) << EditorLuminance();
        EXPECT_TRUE(WaitUntil([&] { return looks(GridLuminance(), 0.1, 0.7); }, 5000)) << GridLuminance();
        EXPECT_TRUE(WaitUntil([&] { return looks(QueryLogLuminance(), 0.05, 0.9); }, 5000))
            << QueryLogLuminance();
        EXPECT_EQ(frame->schemaTree->GetBackgroundColour(), palette.gridBackground);
        // The grid's column labels and the first tab of each notebook (its
        // name drawn on the tab) read, and the tabs are dark in Dark.
        wxGrid* grid = frame->CurrentResults()->GetGrids().front();
        const wxRect cell = grid->CellToRect(0, 0);
        const wxRect label(cell.x, 0, cell.width, grid->GetColLabelSize());
        EXPECT_TRUE(WaitUntil(
            [&] { return ScreenTextContrast(grid->GetGridColLabelWindow(), label) >= minimumContrast; }, 5000))
            << ScreenTextContrast(grid->GetGridColLabelWindow(), label);
        for (wxWindow* notebook : {static_cast<wxWindow*>(frame->editNotebook),
                                   static_cast<wxWindow*>(frame->CurrentResults())}) {
            wxAuiTabCtrl* tabs = TabRow(notebook);
            ASSERT_NE(tabs, nullptr);
            for (size_t at = 0; at < tabs->GetPageCount(); ++at) {
                const wxAuiNotebookPage& tab = tabs->GetPage(at);
                SCOPED_TRACE(tab.caption);
                const wxRect inside = wxRect(tab.rect).Deflate(3);
                wxColour shown;
                EXPECT_TRUE(WaitUntil(
                    [&] { return ScreenTextContrast(tabs, inside, &shown) >= minimumContrast; }, 5000))
                    << ScreenTextContrast(tabs, inside);
                // The tab is filled with the palette's colour (the chosen one
                // with a shade of its own).
                if (step.dark && !tab.active)
                    EXPECT_EQ(shown, palette.tabBackground);
                if (step.dark)
                    EXPECT_LT(RelativeLuminance(shown), 0.05) << shown.GetAsString(wxC2S_HTML_SYNTAX);
            }
        }
        if (step.dark)
            EXPECT_EQ(frame->auiManager.GetArtProvider()->GetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR),
                      palette.paneCaption);
        // The widgets' own colours, for what the samples cannot tell apart.
        EXPECT_EQ(Editor()->StyleGetBackground(0), palette.editorBackground);
        EXPECT_EQ(frame->CurrentResults()->GetTextCtrl()->StyleGetBackground(0), palette.editorBackground);
        EXPECT_EQ(frame->CurrentResults()->GetGrids().front()->GetDefaultCellTextColour(), palette.gridText);
        EXPECT_EQ(MessageColourAt(0), palette.messageText);
        EXPECT_EQ(MessageColourAt(error + 2), palette.messageError);
        if (step.screenshot)
            SaveScreenshot(step.screenshot);
    }
}

bool SamePixels(const wxBitmap& shown, const wxBitmap& drawn)
{
    if (!shown.IsOk() || !drawn.IsOk() || shown.GetSize() != drawn.GetSize())
        return false;
    const wxImage a = shown.ConvertToImage();
    const wxImage b = drawn.ConvertToImage();
    const size_t bytes = static_cast<size_t>(a.GetWidth()) * a.GetHeight();
    return memcmp(a.GetData(), b.GetData(), bytes * 3) == 0 && a.HasAlpha() == b.HasAlpha() &&
           (!a.HasAlpha() || memcmp(a.GetAlpha(), b.GetAlpha(), bytes) == 0);
}

// The toolbar's and the tree's pictures take the palette's variant when the
// appearance changes while the program runs, the tree's at its kinds' indices.
TEST_F(FrameAppearanceTest, ToolbarAndTreePicturesFollowTheAppearance)
{
    wxToolBar* toolBar = frame->GetToolBar();
    ASSERT_NE(toolBar, nullptr);
    const std::vector<int> tools = PicturedTools();
    ASSERT_FALSE(tools.empty());
    for (int item : {ID_MENU_APPEARANCE_DARK, ID_MENU_APPEARANCE_LIGHT, ID_MENU_APPEARANCE_DARK}) {
        Menu(item);
        const bool dark = item == ID_MENU_APPEARANCE_DARK;
        SCOPED_TRACE(dark ? "dark" : "light");
        for (int id : tools) {
            const wxToolBarToolBase* tool = toolBar->FindById(id);
            ASSERT_NE(tool, nullptr) << id;
            const wxBitmap shown = tool->GetNormalBitmap();
            EXPECT_TRUE(SamePixels(shown, ToolPicture(id, dark).GetBitmap(shown.GetSize()))) << id;
            EXPECT_FALSE(SamePixels(shown, ToolPicture(id, !dark).GetBitmap(shown.GetSize()))) << id;
        }
        wxImageList* shown = frame->schemaTree->GetImageList();
        ASSERT_NE(shown, nullptr);
        const auto drawn = MakeTreeImageList(dark);
        const auto other = MakeTreeImageList(!dark);
        ASSERT_EQ(shown->GetImageCount(), drawn->GetImageCount());
        for (int kind = 0; kind < drawn->GetImageCount(); ++kind) {
            EXPECT_TRUE(SamePixels(shown->GetBitmap(kind), drawn->GetBitmap(kind))) << kind;
            EXPECT_FALSE(SamePixels(shown->GetBitmap(kind), other->GetBitmap(kind))) << kind;
        }
    }
}

TEST_F(FrameAppearanceTest, StartsWithTheKeptSetting)
{
    ASSERT_EQ(SaveAppearance(Appearance::Dark), wxString());
    // Destroy only marks a top-level window for deletion; the events run next let it really go
    // before a second one is made.
    frame->Destroy();
    RunPendingEvents(50);
    // The first frame's page closed its connection with it.
    session = ConnectTestSession("test", TestServerParams().db);
    frame = static_cast<Orrery*>(CreateMainFrame(session.get()));
    RunPendingEvents();
    EXPECT_TRUE(Checked(ID_MENU_APPEARANCE_DARK));
    EXPECT_TRUE(DarkColoursInUse());
    EXPECT_EQ(Editor()->StyleGetBackground(0), DarkPalette().editorBackground);
    EXPECT_TRUE(WaitUntil([&] { return EditorLuminance() < 0.05; }, 5000)) << EditorLuminance();
}

// The desktop going dark while the program runs: the toolkit tells the
// windows (wxEVT_SYS_COLOUR_CHANGED), and with System they follow.
TEST_F(FrameAppearanceTest, SystemFollowsTheDesktopWhileRunning)
{
    GtkSettings* settings = gtk_settings_get_default();
    ASSERT_NE(settings, nullptr);
    // A dark start would make the wait below succeed without any change having been noticed.
    ASSERT_FALSE(DarkColoursInUse());
    // Setting the property stands in for the desktop's change; the window hears of it through
    // events, hence the waits.
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    EXPECT_TRUE(WaitUntil([] { return DarkColoursInUse(); }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return EditorLuminance() < 0.05; }, 5000)) << EditorLuminance();
    EXPECT_EQ(frame->queryLog->StyleGetBackground(0), DarkPalette().editorBackground);

    // Light keeps its colours whatever the desktop does.
    Menu(ID_MENU_APPEARANCE_LIGHT);
    EXPECT_FALSE(DarkColoursInUse());
    EXPECT_TRUE(WaitUntil([&] { return EditorLuminance() > 0.9; }, 5000)) << EditorLuminance();

    // Back to System, and the desktop turns light again.
    Menu(ID_MENU_APPEARANCE_SYSTEM);
    // The toolkit's preference is still dark, so choosing System must bring dark back at once,
    // without a new signal from the desktop.
    EXPECT_TRUE(DarkColoursInUse());
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    EXPECT_TRUE(WaitUntil([] { return !DarkColoursInUse(); }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return EditorLuminance() > 0.9; }, 5000)) << EditorLuminance();
}

}  // namespace
