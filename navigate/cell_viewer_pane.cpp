#include "navigate/cell_viewer_pane.h"

#include <wx/grid.h>

#include "app/orrery_frame.h"
#include "navigate/cell_viewer.h"
#include "ui/window_ids.h"

namespace {

const char* const paneName = "CellViewer";

bool PaneShown(Orrery* frame)
{
    return frame->auiManager.GetPane(paneName).IsShown();
}

}  // namespace

CellViewer* CellViewerOf(Orrery* frame)
{
    return dynamic_cast<CellViewer*>(frame->FindWindow(ID_CELL_VIEWER_PANE));
}

void AddCellViewerPane(Orrery* frame)
{
    auto* viewer = new CellViewer(frame, ID_CELL_VIEWER_PANE);
    frame->auiManager.AddPane(viewer, wxAuiPaneInfo()
                                          .Name(paneName)
                                          .Caption("Cell Viewer")
                                          .Right()
                                          .Layer(1)
                                          .BestSize(frame->FromDIP(wxSize(380, 400)))
                                          .CloseButton(false)
                                          .MaximizeButton(false)
                                          .Hide());
    frame->Bind(
        wxEVT_MENU,
        [frame, viewer](wxCommandEvent& event) {
            frame->auiManager.GetPane(paneName).Show(event.IsChecked());
            frame->auiManager.Update();
            // The cell selected while the pane was hidden.
            if (event.IsChecked()) {
                wxGrid* grid = viewer->FollowedGrid();
                if (grid)
                    viewer->Follow(grid, grid->GetGridCursorRow(), grid->GetGridCursorCol());
            }
        },
        ID_MENU_CELL_VIEWER);
    // Grid events travel up to the frame from every grid in it: the data
    // pages' and the Result page's alike.
    frame->Bind(wxEVT_GRID_SELECT_CELL, [frame, viewer](wxGridEvent& event) {
        event.Skip();
        auto* grid = dynamic_cast<wxGrid*>(event.GetEventObject());
        if (!grid)
            return;
        if (!PaneShown(frame)) {
            // Only remembered: nothing is laid out for a hidden pane.
            viewer->Follow(grid, -1, -1);
            return;
        }
        viewer->Follow(grid, event.GetRow(), event.GetCol());
    });
    frame->Bind(wxEVT_GRID_CELL_CHANGED, [frame, viewer](wxGridEvent& event) {
        event.Skip();
        if (PaneShown(frame) && event.GetEventObject() == viewer->FollowedGrid())
            viewer->CallAfter([viewer] { viewer->Refresh(); });
    });
}
