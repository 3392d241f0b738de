#pragma once

#include <wx/string.h>

// The five lines of the About box, with no line end after the last.
wxString AboutText();

// The About box: a message box captioned "About", without a parent.
void ShowAboutBox();
