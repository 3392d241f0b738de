#include "ui/palette.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<bool> darkColours{false};


Palette MakeLightPalette()
{
    Palette p;
    p.dark = false;
    p.editorBackground = *wxWHITE;
    p.editorText = *wxBLACK;
    p.lineNumberBackground = *wxWHITE;
    p.lineNumberText = wxColour("#6E6E6E");
    p.caret = *wxBLACK;
    p.selectionBackground = wxColour("#C5DDF5");
    p.braceBackground = wxColour("#CCE5FF");
    p.braceText = *wxBLACK;
    p.badBraceText = wxColour("#C00000");
    p.foldMarkFill = *wxWHITE;
    p.foldMarkLine = *wxBLACK;
    p.indentGuide = wxColour("DARK GREY");
    p.ranMark = wxColour(40, 110, 220);
    p.failureMark = wxColour(220, 30, 30);
    p.gridBackground = *wxWHITE;
    p.gridText = *wxBLACK;
    p.gridLines = wxColour("#D0D0D0");
    p.gridLabelBackground = wxColour("#F0F0F0");
    p.gridLabelText = *wxBLACK;
    p.gridChangedBackground = wxColour("#FFECA0");
    p.gridAddedBackground = wxColour("#C8F0C8");
    p.gridDeletedBackground = wxColour("#F5BEBE");
    p.gridReadOnlyBackground = wxColour("#EBEBEB");
    p.gridNullText = wxColour("#6E6E6E");
    p.messageBackground = *wxWHITE;
    p.messageText = *wxBLACK;
    // Pure red on white falls just short of 4.5:1.
    p.messageError = wxColour("#C80000");
    p.planBackground = *wxWHITE;
    p.planText = *wxBLACK;
    p.planLine = wxColour("#808080");
    p.planBoxBorder = wxColour("#505050");
    p.planCheapBox = wxColour("#E6F4EA");
    p.planCostlyBox = wxColour("#F6B3A6");
    p.planWarning = wxColour("#C00000");
    return p;
}

Palette MakeDarkPalette()
{
    Palette p;
    p.dark = true;
    p.editorBackground = wxColour("#1E1E1E");
    p.editorText = wxColour("#D4D4D4");
    p.lineNumberBackground = wxColour("#1E1E1E");
    p.lineNumberText = wxColour("#8A8A8A");
    p.caret = wxColour("#E8E8E8");
    p.selectionBackground = wxColour("#264F78");
    p.braceBackground = wxColour("#3A3D41");
    p.braceText = wxColour("#FFD866");
    p.badBraceText = wxColour("#FF7B72");
    p.foldMarkFill = wxColour("#1E1E1E");
    p.foldMarkLine = wxColour("#C0C0C0");
    p.indentGuide = wxColour("#505050");
    p.ranMark = wxColour(90, 150, 255);
    p.failureMark = wxColour(255, 90, 90);
    p.gridBackground = wxColour("#1E1E1E");
    p.gridText = wxColour("#D4D4D4");
    p.gridLines = wxColour("#3C3C3C");
    p.gridLabelBackground = wxColour("#2D2D30");
    p.gridLabelText = wxColour("#D4D4D4");
    p.gridChangedBackground = wxColour("#5C4B00");
    p.gridAddedBackground = wxColour("#1E4620");
    p.gridDeletedBackground = wxColour("#5C2020");
    p.gridReadOnlyBackground = wxColour("#2B2B2B");
    p.gridNullText = wxColour("#9A9A9A");
    p.messageBackground = wxColour("#1E1E1E");
    p.messageText = wxColour("#D4D4D4");
    p.messageError = wxColour("#FF7B72");
    p.paneBackground = wxColour("#252526");
    p.paneCaption = wxColour("#333337");
    p.paneCaptionText = wxColour("#D4D4D4");
    p.paneBorder = wxColour("#3C3C3C");
    p.tabText = wxColour("#E0E0E0");
    p.tabBackground = wxColour("#2D2D30");
    p.activeTabBackground = wxColour("#1E1E1E");
    p.planBackground = wxColour("#1E1E1E");
    p.planText = wxColour("#E0E0E0");
    p.planLine = wxColour("#8A8A8A");
    p.planBoxBorder = wxColour("#A0A0A0");
    p.planCheapBox = wxColour("#243528");
    p.planCostlyBox = wxColour("#6E2A22");
    p.planWarning = wxColour("#FF7B72");
    return p;
}

double Linear(unsigned char channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

const Palette& LightPalette()
{
    static const Palette palette = MakeLightPalette();
    return palette;
}

const Palette& DarkPalette()
{
    static const Palette palette = MakeDarkPalette();
    return palette;
}

double RelativeLuminance(const wxColour& colour)
{
    return 0.2126 * Linear(colour.Red()) + 0.7152 * Linear(colour.Green()) +
           0.0722 * Linear(colour.Blue());
}

double ContrastRatio(const wxColour& first, const wxColour& second)
{
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

wxColour ReadableOn(const wxColour& colour, const wxColour& background, double ratio)
{
    if (!colour.IsOk() || ContrastRatio(colour, background) >= ratio)
        return colour;
    const bool towardsBlack = RelativeLuminance(background) >= 0.5;
    const int target = towardsBlack ? 0 : 255;
    // Mixing with black or white keeps the hue; 1/64 steps keep it close to
    // the colour asked for. The last step is black or white itself.
    for (int step = 1; step <= 64; ++step) {
        auto mix = [&](unsigned char channel) {
            return static_cast<unsigned char>(std::lround(channel + (target - channel) * step / 64.0));
        };
        const wxColour mixed(mix(colour.Red()), mix(colour.Green()), mix(colour.Blue()));
        if (ContrastRatio(mixed, background) >= ratio)
            return mixed;
    }
    return towardsBlack ? *wxBLACK : *wxWHITE;
}

void UseDarkColours(bool dark)
{
    darkColours = dark;
}

bool DarkColoursInUse()
{
    return darkColours;
}
