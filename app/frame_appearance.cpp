// View > Appearance, and following the desktop's appearance while running.
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "app/appearance.h"
#include "app/orrery_frame.h"
#include "app/window_ids.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"

namespace {

struct AppearanceItem {
    int id;
    Appearance appearance;
    const char* label;
};
const AppearanceItem appearanceItems[] = {
    {ID_MENU_APPEARANCE_SYSTEM, Appearance::System, "System"},
    {ID_MENU_APPEARANCE_LIGHT, Appearance::Light, "Light"},
    {ID_MENU_APPEARANCE_DARK, Appearance::Dark, "Dark"},
};

}  // namespace

wxMenu* Orrery::AppearanceMenu()
{
    auto* menu = new wxMenu;
    for (const AppearanceItem& item : appearanceItems)
        menu->AppendRadioItem(item.id, item.label, wxString());
    return menu;
}

void Orrery::CheckAppearanceItem()
{
    for (const AppearanceItem& item : appearanceItems)
        if (item.appearance == CurrentAppearance())
            GetMenuBar()->Check(item.id, true);
}

void Orrery::OnAppearanceCommand(wxCommandEvent& event)
{
    for (const AppearanceItem& item : appearanceItems) {
        if (item.id != event.GetId())
            continue;
        SetCurrentAppearance(item.appearance);
        ApplyAppearance();
        const wxString failure = SaveAppearance(item.appearance);
        if (!failure.empty())
            wxMessageBox(wxString::Format("The appearance could not be kept for the next start: %s.",
                                          failure),
                         "Appearance", wxOK | wxICON_EXCLAMATION, nullptr);
    }
}

void Orrery::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    // The toolkit tells every window; the palette is picked once, here.
    if (RefreshDarkColours())
        ApplyAppearance();
    event.Skip();
}

void Orrery::ApplyAppearance()
{
    for (Edit* editor : editNotebook->GetPageEditors())
        editor->ApplyColours();
    queryLog->ApplyColours();
    resultNotebook->ApplyColours();
    CheckAppearanceItem();
    Refresh();
}
