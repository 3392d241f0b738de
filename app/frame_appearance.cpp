// View > Appearance, and following the desktop's appearance while running.
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/aui/dockart.h>
#include <wx/aui/tabart.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>

#include "app/appearance.h"
#include "app/frame_pictures.h"
#include "app/orrery_frame.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "history/history_pane.h"
#include "navigate/cell_viewer.h"
#include "navigate/frame_navigation.h"
#include "resources/tree_pictures.h"
#include "results/result_notebook.h"
#include "schema/schema_tree.h"
#include "ui/environment_marks.h"
#include "ui/notebook_colours.h"
#include "ui/palette.h"
#include "ui/window_ids.h"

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
    // Every tab's result pages, and the blank ones shown while no tab is
    // open. A new tab art may have tabs of another height, which a notebook
    // lays out only when it is sized: the book around them keeps its size.
    std::vector<ResultNotebook*> results{editNotebook->PageResults(-1)};
    for (int page = 0; page < static_cast<int>(editNotebook->GetPageCount()); ++page)
        results.push_back(editNotebook->PageResults(page));
    for (ResultNotebook* book : results) {
        book->ApplyColours();
        book->SendSizeEvent();
    }
    if (historyPane)
        historyPane->ApplyColours();
    if (CellViewer* viewer = CellViewerOf(this))
        viewer->ApplyColours();
    // The tree is drawn by the toolkit's generic control, which keeps the
    // colours it was made with.
    const Palette& palette = CurrentPalette();
    schemaTree->SetBackgroundColour(palette.gridBackground);
    schemaTree->SetForegroundColour(palette.gridText);
    // The pictures' variant for the palette; the item kinds keep their indices.
    schemaTree->AssignImageList(MakeTreeImageList(palette.dark).release());
    if (wxToolBar* toolBar = GetToolBar()) {
        for (size_t at = 0; at < toolBar->GetToolsCount(); ++at) {
            const wxToolBarToolBase* tool = toolBar->GetToolByPos(static_cast<int>(at));
            const int id = tool->GetId();
            const wxBitmapBundle picture = ToolPicture(id, palette.dark);
            if (!picture.IsOk())
                continue;
            // A tool given its own picture for the disabled state keeps it in step.
            if (tool->GetDisabledBitmapBundle().IsOk())
                toolBar->SetToolDisabledBitmap(id, picture);
            toolBar->SetToolNormalBitmap(id, picture);
        }
    }
    // The environments' bands, made readable on the new background.
    MarkServerNodes(schemaTree, [this](wxTreeItemId item) { return PageConnectionOf(item, schemaTree, editNotebook); });
    ShowConnectionStatus(editNotebook->CurrentConnection(), statusBar);
    schemaTree->Refresh();
    // The docking manager and the notebooks keep the theme's colours of the
    // moment they were made: they read them again. The panes' captions get
    // the palette's where it has them.
    wxAuiDockArt* art = auiManager.GetArtProvider();
    art->UpdateColoursFromSystem();
    if (palette.paneCaption.IsOk()) {
        art->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, palette.paneBackground);
        art->SetColour(wxAUI_DOCKART_SASH_COLOUR, palette.paneBackground);
        art->SetColour(wxAUI_DOCKART_BORDER_COLOUR, palette.paneBorder);
        art->SetColour(wxAUI_DOCKART_GRIPPER_COLOUR, palette.paneBorder);
        for (int caption : {wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR,
                            wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR,
                            wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR})
            art->SetColour(caption, palette.paneCaption);
        art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, palette.paneCaptionText);
        art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, palette.paneCaptionText);
    }
    ColourNotebookTabs(editNotebook);
    auiManager.Update();
    CheckAppearanceItem();
    Refresh();
}
