#pragma once

#include <wx/string.h>

class wxStaticText;

// An administration page's line of notes (what went wrong, what a kill did):
// it takes room only while it says something.
void SetNoteLine(wxStaticText* note, const wxString& text);
