#include "ui/notebook_colours.h"

#include <wx/aui/auibook.h>
#include <wx/aui/tabart.h>
#include <wx/settings.h>

#include "ui/palette.h"

void ColourNotebookTabs(wxAuiNotebook* notebook)
{
    const Palette& palette = CurrentPalette();
    // The notebook hands each of its tab rows a copy of its art: a new art is
    // set for the colours to reach them.
    wxAuiTabArt* art = notebook->GetArtProvider()->Clone();
    art->UpdateColoursFromSystem();
    if (palette.tabBackground.IsOk()) {
        const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
        art->SetColour(ReadableOn(palette.tabBackground, text));
        art->SetActiveColour(ReadableOn(palette.activeTabBackground, text));
    }
    notebook->SetArtProvider(art);
    notebook->Refresh();
}
