#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>

// The colours of the windows the program paints itself (editors, the Text
// page, the query log, the result grids, the Message page and the plan
// picture), in a light and a dark set. Every text colour keeps a contrast of
// at least minimumContrast against the background it is drawn on.
struct Palette {
    bool dark = false;
    // Editors.
    wxColour editorBackground;
    wxColour editorText;
    wxColour lineNumberBackground;
    wxColour lineNumberText;
    wxColour caret;
    wxColour selectionBackground;
    wxColour braceBackground;
    wxColour braceText;
    wxColour badBraceText;
    wxColour foldMarkFill;
    wxColour foldMarkLine;
    wxColour indentGuide;
    wxColour ranMark;
    wxColour failureMark;
    // Result grids.
    wxColour gridBackground;
    wxColour gridText;
    wxColour gridLines;
    wxColour gridLabelBackground;
    wxColour gridLabelText;
    // The marks of an editable grid: a changed cell, an added row, a row to be
    // deleted and a column never written are filled (their text is gridText);
    // a NULL is written in gridNullText on gridBackground.
    wxColour gridChangedBackground;
    wxColour gridAddedBackground;
    wxColour gridDeletedBackground;
    wxColour gridReadOnlyBackground;
    wxColour gridNullText;
    // The Message page.
    wxColour messageBackground;
    wxColour messageText;
    wxColour messageError;
    // The docking panes' captions, sashes and borders; not set (IsOk false)
    // where the toolkit's own colours are used.
    wxColour paneBackground;
    wxColour paneCaption;
    wxColour paneCaptionText;
    wxColour paneBorder;
    // The notebooks' tabs and the chosen one; not set where the toolkit's
    // own colours are used. The toolkit writes the tabs' names in the theme's
    // text colour, which tabText stands for.
    wxColour tabText;
    wxColour tabBackground;
    wxColour activeTabBackground;
    // The plan picture.
    wxColour planBackground;
    wxColour planText;
    wxColour planLine;
    wxColour planBoxBorder;
    wxColour planCheapBox;   // a box with no share of the cost
    wxColour planCostlyBox;  // a box with the whole cost
    wxColour planWarning;    // the mark of a full scan or filesort on a large table
};

// WCAG AA for normal text.
constexpr double minimumContrast = 4.5;

const Palette& LightPalette();
const Palette& DarkPalette();
inline const Palette& PaletteFor(bool dark)
{
    return dark ? DarkPalette() : LightPalette();
}

// The relative luminance (0 black to 1 white) of an sRGB colour, and the
// contrast ratio of two colours (1 to 21, in either order), as WCAG defines them.
double RelativeLuminance(const wxColour& colour);
double ContrastRatio(const wxColour& first, const wxColour& second);

// colour itself when it keeps `ratio` against background; otherwise the
// nearest colour of the same hue, moved towards black on a light background
// or towards white on a dark one, that does.
wxColour ReadableOn(const wxColour& colour, const wxColour& background, double ratio = minimumContrast);

// Which palette the windows use now. Set by the appearance setting (and the
// desktop's own appearance); windows made later pick it up when they are made.
void UseDarkColours(bool dark);
bool DarkColoursInUse();
inline const Palette& CurrentPalette()
{
    return PaletteFor(DarkColoursInUse());
}
