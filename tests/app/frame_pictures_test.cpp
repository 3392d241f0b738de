// The toolbar's and the tree's pictures: SVG drawn with the inks, in a light
// and a dark variant.
#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "app/frame_pictures.h"
#include "resources/picture_inks.h"
#include "resources/tree_pictures.h"
#include "schema/schema_tree.h"
#include "ui/palette.h"
#include "ui/window_ids.h"

namespace {

struct Drawing {
    std::string what;
    const char* svg;
    wxSize size;
};

std::vector<Drawing> AllDrawings()
{
    std::vector<Drawing> drawings;
    for (int tool : PicturedTools())
        drawings.push_back({"tool " + std::to_string(tool), ToolDrawing(tool), {32, 32}});
    const std::vector<const char*> tree = TreePictures();
    for (size_t kind = 0; kind < tree.size(); ++kind)
        drawings.push_back({"tree kind " + std::to_string(kind), tree[kind], {16, 16}});
    return drawings;
}

// The strongest contrast between a painted pixel (composited on background)
// and the background itself.
double StrongestContrast(const wxImage& image, const wxColour& background)
{
    double strongest = 1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const double alpha = image.HasAlpha() ? image.GetAlpha(x, y) / 255.0 : 1.0;
            if (alpha < 0.9)
                continue;
            const wxColour pixel(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
            strongest = std::max(strongest, ContrastRatio(pixel, background));
        }
    return strongest;
}

TEST(PictureInks, EachLightColourOnceAndEveryDarkOneWritable)
{
    std::set<std::string> seen;
    const std::regex colour("#[0-9A-F]{6}");
    for (const PictureInk* ink = PictureInksBegin(); ink != PictureInksEnd(); ++ink) {
        EXPECT_TRUE(std::regex_match(ink->light, colour)) << ink->light;
        EXPECT_TRUE(seen.insert(ink->light).second) << ink->light << " twice";
        EXPECT_TRUE(std::string(ink->dark) == "none" || std::regex_match(ink->dark, colour)) << ink->dark;
    }
}

TEST(PictureInks, DarkVariantTurnsEveryInkAndNothingElse)
{
    const char* svg = R"(<svg width="4" height="4"><path id="a#2020" d="M0 0h4" fill="#FFFFFF" stroke="#202020"/></svg>)";
    EXPECT_EQ(PictureSvg(svg, false), svg);
    EXPECT_EQ(PictureSvg(svg, true),
              R"(<svg width="4" height="4"><path id="a#2020" d="M0 0h4" fill="none" stroke="#E0E0E0"/></svg>)");
}

// Every picture draws, uses only inks (so its dark variant has no colour
// left over from the light one), differs between the variants, and stands out
// from the background it is meant for.
TEST(Pictures, EveryPictureHasADarkVariantDrawnWithInks)
{
    std::set<std::string> inks;
    for (const PictureInk* ink = PictureInksBegin(); ink != PictureInksEnd(); ++ink)
        inks.insert(ink->light);
    const std::regex colour("#[0-9A-Fa-f]{3,8}\\b");
    for (const Drawing& drawing : AllDrawings()) {
        SCOPED_TRACE(drawing.what);
        const std::string text(drawing.svg);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), colour); it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(inks.count(it->str())) << it->str() << " is no ink";
        wxImage variants[2];
        for (bool dark : {false, true}) {
            const wxBitmapBundle bundle = PictureBundle(drawing.svg, drawing.size, dark);
            ASSERT_TRUE(bundle.IsOk());
            EXPECT_EQ(bundle.GetDefaultSize(), drawing.size);
            variants[dark] = bundle.GetBitmap(drawing.size).ConvertToImage();
            ASSERT_EQ(variants[dark].GetSize(), drawing.size);
            // Non-text graphics want 3:1 (WCAG 1.4.11).
            EXPECT_GE(StrongestContrast(variants[dark], PaletteFor(dark).gridBackground), 3.0)
                << (dark ? "dark" : "light");
        }
        EXPECT_NE(0, memcmp(variants[0].GetData(), variants[1].GetData(), drawing.size.x * drawing.size.y * 3));
    }
}

TEST(Pictures, ToolPicturesByIdAndTreeListInKindOrder)
{
    const std::vector<int> tools = PicturedTools();
    for (int id : {ID_TOOL_NEW_CONNECTION, ID_TOOL_NEW, ID_TOOL_OPEN, ID_TOOL_SAVE, ID_TOOL_RUN, ID_TOOL_RUN_LINE,
                   ID_TOOL_RUN_IN_TEXT, ID_TOOL_STOP}) {
        EXPECT_EQ(std::count(tools.begin(), tools.end(), id), 1) << id;
        for (bool dark : {false, true})
            EXPECT_EQ(ToolPicture(id, dark).GetDefaultSize(), wxSize(32, 32)) << id;
    }
    EXPECT_FALSE(ToolPicture(ID_TOOLBAR, false).IsOk());
    EXPECT_FALSE(ToolPicture(ID_TOOL_FIRST, true).IsOk());

    // One picture at each kind's index: the folders share one drawing, the
    // parameters another, and no other two kinds look alike.
    const std::vector<const char*> tree = TreePictures();
    ASSERT_EQ(tree.size(), static_cast<size_t>(KindView + 1));
    EXPECT_EQ(tree[KindProcedureGroup], tree[KindFunctionGroup]);
    EXPECT_EQ(tree[KindProcedureGroup], tree[KindViewGroup]);
    EXPECT_EQ(tree[KindProcedureParam], tree[KindFunctionParam]);
    EXPECT_EQ(std::set<const char*>(tree.begin(), tree.end()).size(), tree.size() - 3);
    for (bool dark : {false, true}) {
        const auto images = MakeTreeImageList(dark);
        ASSERT_EQ(images->GetImageCount(), static_cast<int>(tree.size()));
        EXPECT_EQ(images->GetSize(), wxSize(16, 16));
    }
}

}  // namespace
