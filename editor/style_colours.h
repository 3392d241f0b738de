#pragma once

#include <wx/colour.h>

// The text colour of a style table row (a StyleType) in one of the palettes;
// its background is the palette's editorBackground.
wxColour StyleForeground(int styleType, bool dark);
