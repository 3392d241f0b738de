#pragma once

#include <wx/colour.h>

#include "db/session_settings.h"

// The environment's own colour, before the user chooses another.
wxColour EnvironmentDefaultColour(Environment environment);
// The colour the user chose for the connection's environment, or its own.
wxColour EnvironmentChosenColour(const SessionSettings& settings);

// How an environment's band is drawn on a background: the chosen colour,
// moved just far enough towards black or white to keep minimumContrast
// against the background, and the word in black or white, whichever reads
// better on it (always at least minimumContrast).
struct EnvironmentBand {
    wxColour band;
    wxColour text;
};
EnvironmentBand EnvironmentBandOn(const SessionSettings& settings, const wxColour& background);
