#pragma once
// What the X server shows of a window, read from a screenshot of the whole
// display: how light a part of it is, and how well text there reads.
#include <algorithm>
#include <map>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "tests/support/screenshot.h"
#include "ui/palette.h"

// What the X server shows in rect (client coordinates of window), cut from a
// screenshot of the whole display; not ok when it cannot be taken.
inline wxImage ScreenPart(wxWindow* window, wxRect rect)
{
    window->Refresh();
    window->Update();
    RunPendingEvents(100);
    rect.Intersect(wxRect(window->GetClientSize()));
    if (rect.IsEmpty())
        return wxImage();
    const wxString path = wxFileName::CreateTempFileName("orrery-screen") + ".png";
    if (wxExecute("import -window root " + path, wxEXEC_SYNC) != 0)
        return wxImage();
    wxImage image;
    const bool loaded = image.LoadFile(path, wxBITMAP_TYPE_PNG);
    wxRemoveFile(path);
    wxRemoveFile(path.BeforeLast('.'));
    if (!loaded)
        return wxImage();
    rect.SetPosition(window->ClientToScreen(rect.GetPosition()));
    rect.Intersect(wxRect(image.GetSize()));
    return rect.IsEmpty() ? wxImage() : image.GetSubImage(rect);
}

inline wxColour PixelAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The mean relative luminance of what the screen shows there; -1 when it
// cannot be read.
inline double ScreenLuminance(wxWindow* window, const wxRect& rect)
{
    const wxImage part = ScreenPart(window, rect);
    if (!part.IsOk())
        return -1;
    double sum = 0;
    for (int y = 0; y < part.GetHeight(); ++y)
        for (int x = 0; x < part.GetWidth(); ++x)
            sum += RelativeLuminance(PixelAt(part, x, y));
    return sum / (part.GetWidth() * part.GetHeight());
}

// How well text shown there reads: the strongest contrast of any pixel with
// the most common colour (the background, given back in *shownBackground);
// 0 when the screen cannot be read.
inline double ScreenTextContrast(wxWindow* window, const wxRect& rect, wxColour* shownBackground = nullptr)
{
    const wxImage part = ScreenPart(window, rect);
    if (!part.IsOk())
        return 0;
    std::map<unsigned long, int> counts;
    for (int y = 0; y < part.GetHeight(); ++y)
        for (int x = 0; x < part.GetWidth(); ++x)
            ++counts[PixelAt(part, x, y).GetRGB()];
    auto most = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    wxColour background;
    background.SetRGB(static_cast<wxUint32>(most->first));
    if (shownBackground)
        *shownBackground = background;
    double strongest = 1;
    for (int y = 0; y < part.GetHeight(); ++y)
        for (int x = 0; x < part.GetWidth(); ++x)
            strongest = std::max(strongest, ContrastRatio(PixelAt(part, x, y), background));
    return strongest;
}
