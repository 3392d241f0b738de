// The renderer that measures and draws splitter sashes without the native
// renderer's hidden window, and otherwise is the native one.
#include <string>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/splitter.h>

#include "app/splitter_renderer.h"
#include "tests/support/screenshot.h"

namespace {

// Draws splitter sashes into off-screen pictures through two renderers and compares the results
// byte by byte. DrawnSash paints one sash on white, and Pixels copies the picture into a string,
// so that equality means equal content. The test does this for a real split window while the
// renderer is installed, then checks that the end of the installing object's scope takes it out
// again.
std::string Pixels(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    // Three bytes, red, green and blue, for each pixel: 120 by 80 gives 28800.
    return std::string(reinterpret_cast<const char*>(image.GetData()),
                       static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3);
}

// The sash drawn by `renderer` across a 120 by 80 picture.
std::string DrawnSash(wxRendererNative& renderer, wxWindow* win, wxOrientation orient, int flags)
{
    wxBitmap bitmap(120, 80, 24);
    {
        // The inner block ends the drawing context, which releases the bitmap before its pixels
        // are read.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        renderer.DrawSplitterSash(win, dc, wxSize(120, 80), 30, orient, flags);
    }
    return Pixels(bitmap);
}

TEST(SplitterRendererTest, MeasuresAndDrawsSashesAsTheNativeRenderer)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "splitter", wxDefaultPosition, wxSize(300, 200));
    auto* splitter = new wxSplitterWindow(frame, wxID_ANY);
    splitter->SplitHorizontally(new wxWindow(splitter, wxID_ANY), new wxWindow(splitter, wxID_ANY), 60);
    frame->Show();
    RunPendingEvents(100);
    const std::string blank = [] {
        wxBitmap bitmap(120, 80, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // No inner block here, so the bitmap is released by hand before it is read.
        dc.SelectObject(wxNullBitmap);
        return Pixels(bitmap);
    }();

    // GetDefault gives the native renderer whatever is installed, so it can serve as the
    // reference.
    wxRendererNative& native = wxRendererNative::GetDefault();
    {
        SplitterRendererInstall install;
        // Installed, not replaced by the toolkit's own when it is first asked.
        wxRendererNative& installed = wxRendererNative::Get();
        ASSERT_NE(dynamic_cast<SplitterRenderer*>(&installed), nullptr);

        const wxSplitterRenderParams ours = installed.GetSplitterParams(splitter);
        const wxSplitterRenderParams theirs = native.GetSplitterParams(splitter);
        EXPECT_EQ(ours.widthSash, theirs.widthSash);
        // Equality alone would also pass if both widths were zero.
        EXPECT_GE(ours.widthSash, 5);
        EXPECT_EQ(ours.border, theirs.border);
        EXPECT_EQ(ours.isHotSensitive, theirs.isHotSensitive);

        for (wxOrientation orient : {wxHORIZONTAL, wxVERTICAL}) {
            for (int flags : {0, static_cast<int>(wxCONTROL_CURRENT)}) {
                SCOPED_TRACE(std::to_string(orient) + " " + std::to_string(flags));
                const std::string drawn = DrawnSash(installed, splitter, orient, flags);
                EXPECT_EQ(drawn, DrawnSash(native, splitter, orient, flags));
                // Two pictures with nothing drawn would be equal too, so the sash must also differ
                // from plain white.
                EXPECT_NE(drawn, blank);
            }
        }
        // The splitter lays itself out with it as before.
        splitter->SetSashPosition(70);
        EXPECT_EQ(splitter->GetSashPosition(), 70);
        // The lower window starts right after the sash: at position 70 with a width of 5, at y 75.
        EXPECT_EQ(splitter->GetWindow2()->GetPosition().y, 70 + ours.widthSash);
    }
    EXPECT_EQ(dynamic_cast<SplitterRenderer*>(&wxRendererNative::Get()), nullptr);
    // Destroy only queues a top-level window for deletion; running events afterwards lets it
    // happen.
    frame->Destroy();
    RunPendingEvents(50);
}

}  // namespace
