#include "ui/environment_colours.h"

#include "ui/palette.h"

wxColour EnvironmentDefaultColour(Environment environment)
{
    switch (environment) {
    case Environment::Development:
        return wxColour("#2e7d32");
    case Environment::Staging:
        return wxColour("#b35c00");
    case Environment::Production:
        return wxColour("#c62828");
    case Environment::None:
        break;
    }
    return wxColour();
}

wxColour EnvironmentChosenColour(const SessionSettings& settings)
{
    if (settings.environment == Environment::None)
        return wxColour();
    if (!settings.environmentColour.empty()) {
        const wxColour chosen(wxString::FromUTF8(settings.environmentColour));
        if (chosen.IsOk())
            return chosen;
    }
    return EnvironmentDefaultColour(settings.environment);
}

EnvironmentBand EnvironmentBandOn(const SessionSettings& settings, const wxColour& background)
{
    EnvironmentBand band;
    const wxColour chosen = EnvironmentChosenColour(settings);
    if (!chosen.IsOk())
        return band;
    band.band = ReadableOn(chosen, background);
    band.text = ContrastRatio(*wxBLACK, band.band) >= ContrastRatio(*wxWHITE, band.band) ? *wxBLACK : *wxWHITE;
    return band;
}
