#include "navigate/frame_navigation.h"

#include <wx/grid.h>

#include "app/orrery_frame.h"
#include "db/connection.h"
#include "editor/edit_notebook.h"
#include "navigate/cell_viewer.h"
#include "navigate/find_in_database_dialog.h"
#include "navigate/key_navigator.h"
#include "results/data_grid_table.h"
#include "results/result_grid_table.h"
#include "results/result_notebook.h"
#include "results/table_data_view.h"
#include "schema/schema_tree.h"
#include "ui/window_ids.h"

namespace {

const char* const paneName = "CellViewer";

bool PaneShown(Orrery* frame)
{
    return frame->auiManager.GetPane(paneName).IsShown();
}

bool IsLinkCell(wxGrid* grid, int col)
{
    if (auto* data = dynamic_cast<DataGridTable*>(grid->GetTable()))
        return data->IsLinkColumn(col);
    if (auto* rows = dynamic_cast<ResultGridTable*>(grid->GetTable()))
        return rows->IsLinkColumn(col);
    return false;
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
                if (wxGrid* grid = viewer->FollowedGrid())
                    viewer->Follow(grid, grid->GetGridCursorRow(), grid->GetGridCursorCol());
            }
        },
        ID_MENU_CELL_VIEWER);
    frame->Bind(wxEVT_GRID_CELL_CHANGED, [frame, viewer](wxGridEvent& event) {
        event.Skip();
        if (PaneShown(frame) && event.GetEventObject() == viewer->FollowedGrid())
            viewer->CallAfter([viewer] { viewer->Refresh(); });
    });
}

// Database menu > "Find in Database..." on the database selected in the tree.
void FindInSelectedDatabase(Orrery* frame)
{
    wxTreeCtrl* tree = frame->schemaTree;
    const wxTreeItemId item = tree->GetSelection();
    if (!item.IsOk() || tree->GetItemImage(item) != KindDatabase)
        return;
    Connection* connection = PageConnectionOf(tree->GetItemParent(item), tree, frame->editNotebook);
    if (!connection)
        return;
    auto* dialog = new FindInDatabaseDialog(frame, connection->Id(), tree->GetItemText(item));
    dialog->onOpen = [frame](ConnectionId id, const wxString& db, const wxString& table, const wxString& filter) {
        Connection* user = ConnectionWithId(id);
        const int page = frame->editNotebook->PageOfConnection(id);
        if (!user || page < 0)
            return;
        // The rows open in the tab the search was started from.
        frame->editNotebook->SetSelection(static_cast<size_t>(page));
        TableDataView::Open(frame->CurrentResults(), user, frame->queryLog, db, table, filter);
    };
    dialog->Show();
    dialog->TextBox()->SetFocus();
}

}  // namespace

CellViewer* CellViewerOf(Orrery* frame)
{
    return dynamic_cast<CellViewer*>(frame->FindWindow(ID_CELL_VIEWER_PANE));
}

void AddNavigation(Orrery* frame)
{
    AddCellViewerPane(frame);
    CellViewer* viewer = CellViewerOf(frame);
    KeyNavigator::Host host;
    host.frame = frame;
    host.resultNotebook = [frame] { return frame->CurrentResults(); };
    host.queryLog = frame->queryLog;
    frame->keyNavigator = std::make_unique<KeyNavigator>(std::move(host));
    KeyNavigator* navigator = frame->keyNavigator.get();

    // Grid events travel up to the frame from every grid in it: the data
    // pages' and the Result page's alike.
    frame->Bind(wxEVT_GRID_SELECT_CELL, [frame, viewer, navigator](wxGridEvent& event) {
        event.Skip();
        auto* grid = dynamic_cast<wxGrid*>(event.GetEventObject());
        if (!grid)
            return;
        navigator->NoteGrid(grid);
        navigator->MarkKeyColumns(grid);
        // A hidden pane only remembers the grid: nothing is laid out for it.
        if (PaneShown(frame))
            viewer->FollowLater(grid, event.GetRow(), event.GetCol());
        else
            viewer->FollowLater(grid, -1, -1);
    });
    frame->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [navigator](wxGridEvent& event) {
        auto* grid = dynamic_cast<wxGrid*>(event.GetEventObject());
        if (grid && event.ControlDown() && !event.ShiftDown() && IsLinkCell(grid, event.GetCol())) {
            navigator->GoToReferencedRow(grid, event.GetRow(), event.GetCol());
            return;
        }
        event.Skip();
    });
    auto onCursor = [navigator](bool referenced) {
        return [navigator, referenced](wxCommandEvent&) {
            wxGrid* grid = navigator->CurrentGrid();
            if (!grid)
                return;
            if (referenced)
                navigator->GoToReferencedRow(grid, grid->GetGridCursorRow(), grid->GetGridCursorCol());
            else
                navigator->ShowReferencingRows(grid, grid->GetGridCursorRow(), grid->GetGridCursorCol());
        };
    };
    frame->Bind(wxEVT_MENU, onCursor(true), ID_GRID_GO_REFERENCED);
    frame->Bind(
        wxEVT_MENU,
        [navigator](wxCommandEvent&) {
            if (wxGrid* grid = navigator->CurrentGrid())
                navigator->PickReferencedValue(grid, grid->GetGridCursorRow(), grid->GetGridCursorCol());
        },
        ID_GRID_PICK_VALUE);
    frame->Bind(wxEVT_MENU, onCursor(false), ID_GRID_REFERENCING_ROWS);
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { FindInSelectedDatabase(frame); }, ID_SCHEMA_DB_FIND);
    frame->Bind(wxEVT_MENU, [navigator](wxCommandEvent&) { navigator->Back(); }, ID_MENU_NAV_BACK);
    frame->Bind(wxEVT_MENU, [navigator](wxCommandEvent&) { navigator->Forward(); }, ID_MENU_NAV_FORWARD);
    frame->Bind(wxEVT_UPDATE_UI, [navigator](wxUpdateUIEvent& event) { event.Enable(navigator->CanGoBack()); },
                ID_MENU_NAV_BACK);
    frame->Bind(wxEVT_UPDATE_UI, [navigator](wxUpdateUIEvent& event) { event.Enable(navigator->CanGoForward()); },
                ID_MENU_NAV_FORWARD);
}
