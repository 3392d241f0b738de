// The connection dialog's fonts prepared on a second thread and taken over by
// the window's thread.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <wx/window.h>

#include "app/font_warm_up.h"
#include "connect/conn_dlg.h"
#include "db/db_session.h"

namespace {

// Every window of the dialog, its place and size, in creation order (the ids
// the toolkit makes up differ from dialog to dialog and are left out).
std::vector<std::string> Geometry(wxWindow* window)
{
    std::vector<std::string> out;
    const wxRect r = window->GetRect();
    const int id = window->GetId();
    out.push_back(wxString(window->GetClassInfo()->GetClassName()).ToStdString() + " " +
                  (id >= 0 ? std::to_string(id) : "") + " " + std::to_string(r.x) + "," +
                  std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                  std::to_string(r.height));
    for (wxWindow* child : window->GetChildren())
        for (std::string& line : Geometry(child))
            out.push_back(std::move(line));
    return out;
}

std::vector<std::string> DialogGeometry()
{
    DbSession session;
    ConnDlg dialog(&session, wxID_ANY, "Orrery", wxDefaultPosition, wxSize(400, 300),
                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    return Geometry(&dialog);
}

TEST(FontWarmUpTest, TheDialogTakesTheFontsOverAndMeasuresAsWithout)
{
    const std::vector<std::string> expected = DialogGeometry();
    ASSERT_GT(expected.size(), 20u);

    struct Case {
        const char* name;
        bool toolkitLook;
    };
    for (const Case& c : {Case{"in the toolkit's look", true}, Case{"in the usual font only", false}}) {
        SCOPED_TRACE(c.name);
        PangoFontMap* before = pango_cairo_font_map_get_default();
        {
            FontWarmUp fonts;
            if (c.toolkitLook)
                fonts.SetLookFromToolkit();
            EXPECT_EQ(DialogGeometry(), expected);
        }
        // The dialog took the prepared font map over as the thread's default.
        EXPECT_NE(pango_cairo_font_map_get_default(), before);
    }
    // Without a warm-up running the dialog keeps the font map it has.
    PangoFontMap* before = pango_cairo_font_map_get_default();
    EXPECT_EQ(DialogGeometry(), expected);
    EXPECT_EQ(pango_cairo_font_map_get_default(), before);
}

TEST(FontWarmUpTest, EndsWhetherOrNotItIsTakenOver)
{
    // A thread waiting for the toolkit's look must not hold its owner's end,
    // nor the window's thread when that takes the fonts over before the look.
    PangoFontMap* before = pango_cairo_font_map_get_default();
    { FontWarmUp fonts; }
    {
        FontWarmUp fonts;
        fonts.SetLookFromToolkit();
    }
    EXPECT_EQ(pango_cairo_font_map_get_default(), before);
    {
        FontWarmUp fonts;
        fonts.Adopt();
        EXPECT_NE(pango_cairo_font_map_get_default(), before);
        // A second time changes nothing.
        PangoFontMap* adopted = pango_cairo_font_map_get_default();
        fonts.SetLookFromToolkit();
        fonts.Adopt();
        AdoptWarmedFonts();
        EXPECT_EQ(pango_cairo_font_map_get_default(), adopted);
    }
}

}  // namespace
