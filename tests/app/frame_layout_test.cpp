// The main frame after start-up: panes, menus, toolbar, status bar, pictures.
#include <iterator>

#include <wx/aui/framemanager.h>
#include <wx/simplebook.h>

#include "app/about_box.h"
#include "admin/admin_pane.h"
#include "app/frame_admin.h"
#include "app/frame_pictures.h"
#include "history/history_pane.h"
#include "navigate/cell_viewer.h"
#include "navigate/frame_navigation.h"
#include "tests/app/frame_fixture.h"
#include "ui/window_ids.h"

namespace {

using FrameLayoutTest = FrameTest;

// Checks the frame as the fixture leaves it, with no command sent. The display must lie within the
// frame's rectangle, not equal it, so a frame that reaches past the screen edges still passes.
TEST_F(FrameLayoutTest, StartsCoveringTheDisplayWithItsTitle)
{
    EXPECT_EQ(frame->GetId(), ID_MAIN_FRAME);
    // The trailing space is part of the title.
    EXPECT_EQ(frame->GetTitle(), "Orrery 0.1.6 ");
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(frame->IsFullScreen());
    const wxRect r = frame->GetScreenRect();
    EXPECT_TRUE(r.Contains(wxRect(wxGetDisplaySize()))) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    // An assertion, because the next line reads icon 0.
    ASSERT_EQ(frame->GetIcons().GetIconCount(), 1u);
    EXPECT_EQ(frame->GetIcons().GetIconByIndex(0).GetWidth(), 16);
    SaveScreenshot("frame-after-start");
}

TEST_F(FrameLayoutTest, PanesWithTheirNamesCaptionsAndDocking)
{
    struct PaneCase {
        const char* name;
        wxWindow* window;
        const char* caption;
        int direction;
        int layer;
        bool movable;
        bool shown;
        // The administration panes close and maximize; the View menu opens them again.
        bool buttons = false;
    };
    const PaneCase cases[] = {
        {"Log", frame->queryLog, "Query Log", wxAUI_DOCK_BOTTOM, 1, true, true},
        {"treeview", frame->schemaTree, "Database Info", wxAUI_DOCK_LEFT, 1, true, true},
        {"History", frame->historyPane, "History", wxAUI_DOCK_BOTTOM, 1, true, false},
        {"Processes", ProcessesPane(frame), "Processes", wxAUI_DOCK_BOTTOM, 0, true, false, true},
        {"ServerStatus", ServerStatusPane(frame), "Server Status", wxAUI_DOCK_BOTTOM, 0, true, false, true},
        {"Users", UsersPane(frame), "Users", wxAUI_DOCK_BOTTOM, 0, true, false, true},
        {"Replication", ReplicationPane(frame), "Replication", wxAUI_DOCK_BOTTOM, 0, true, false, true},
        {"CellViewer", CellViewerOf(frame), "Cell Viewer", wxAUI_DOCK_RIGHT, 1, true, false},
        {"editor", frame->editNotebook, "", wxAUI_DOCK_TOP, 0, false, true},
        {"output", frame->resultBook, "", wxAUI_DOCK_CENTER, 0, false, true},
    };
    wxAuiPaneInfoArray& panes = frame->auiManager.GetAllPanes();
    ASSERT_EQ(panes.size(), std::size(cases));
    for (size_t i = 0; i < panes.size(); ++i) {
        const PaneCase& expected = cases[i];
        SCOPED_TRACE(expected.name);
        const wxAuiPaneInfo& pane = panes[i];
        EXPECT_EQ(pane.name, expected.name);
        EXPECT_EQ(pane.window, expected.window);
        EXPECT_EQ(pane.caption, expected.caption);
        EXPECT_EQ(pane.dock_direction, expected.direction);
        EXPECT_EQ(pane.dock_layer, expected.layer);
        EXPECT_EQ(pane.IsMovable(), expected.movable);
        EXPECT_EQ(pane.HasCloseButton(), expected.buttons);
        EXPECT_EQ(pane.HasMaximizeButton(), expected.buttons);
        EXPECT_EQ(pane.IsShown(), expected.shown);
    }
    EXPECT_EQ(frame->schemaTree->GetId(), ID_SCHEMA_TREE);
    EXPECT_EQ(frame->editNotebook->GetId(), ID_EDIT_NOTEBOOK);
    EXPECT_EQ(frame->schemaTree->GetSize().x, 240);
    EXPECT_EQ(frame->editNotebook->GetPageCount(), 1u);
    EXPECT_EQ(frame->editNotebook->GetPageText(0), "test");
}

TEST_F(FrameLayoutTest, MenusWithIdsLabelsKindsKeysAndCheckStates)
{
    struct MenuCase {
        int menu;
        int id;
        const char* label;
        wxItemKind kind;
        int flags;  // -1: no accelerator the toolkit knows
        int key;
        bool checked;
    };
    const MenuCase cases[] = {
        {0, ID_MENU_NEW, "New", wxITEM_NORMAL, wxACCEL_CTRL, 'N', false},
        {0, ID_MENU_OPEN, "Open", wxITEM_NORMAL, wxACCEL_CTRL, 'O', false},
        {0, ID_MENU_SAVE, "Save", wxITEM_NORMAL, wxACCEL_CTRL, 'S', false},
        {0, ID_MENU_NEW_TAB, "New Query Tab", wxITEM_NORMAL, wxACCEL_CTRL, 'T', false},
        {0, ID_MENU_CLOSE_TAB, "Close Tab", wxITEM_NORMAL, wxACCEL_CTRL, 'W', false},
        {0, ID_MENU_REOPEN_TAB, "Reopen Closed Tab", wxITEM_NORMAL, wxACCEL_CTRL | wxACCEL_SHIFT, 'T', false},
        {0, ID_MENU_NEXT_TAB, "Next Tab", wxITEM_NORMAL, wxACCEL_CTRL, WXK_PAGEDOWN, false},
        {0, ID_MENU_PREVIOUS_TAB, "Previous Tab", wxITEM_NORMAL, wxACCEL_CTRL, WXK_PAGEUP, false},
        {0, ID_MENU_RUN_SQL_FILE, "Run SQL File...", wxITEM_NORMAL, -1, 0, false},
        {0, ID_MENU_DUMP, "Dump to SQL File...", wxITEM_NORMAL, -1, 0, false},
        {0, ID_MENU_NEW_CONNECTION, "New Connection", wxITEM_NORMAL, wxACCEL_ALT, 'N', false},
        {0, ID_MENU_EXIT, "Exit", wxITEM_NORMAL, wxACCEL_NORMAL, WXK_ESCAPE, false},
        {1, ID_MENU_AUTOCOMP, "AutoComp", wxITEM_CHECK, wxACCEL_NORMAL, WXK_F8, false},
        {1, ID_MENU_QUERY_LOG, "Query Log", wxITEM_CHECK, wxACCEL_CTRL, '2', true},
        {1, ID_MENU_DATABASE_INFO, "Database Info", wxITEM_CHECK, wxACCEL_CTRL, '1', true},
        {1, ID_MENU_HISTORY, "History", wxITEM_CHECK, wxACCEL_CTRL, '3', false},
        {1, ID_MENU_CELL_VIEWER, "Cell Viewer", wxITEM_CHECK, wxACCEL_CTRL, '4', false},
        {1, ID_MENU_NAV_BACK, "Back", wxITEM_NORMAL, wxACCEL_ALT, WXK_LEFT, false},
        {1, ID_MENU_NAV_FORWARD, "Forward", wxITEM_NORMAL, wxACCEL_ALT, WXK_RIGHT, false},
        {1, ID_MENU_APPEARANCE_SYSTEM, "System", wxITEM_RADIO, -1, 0, false},
        {1, ID_MENU_APPEARANCE_LIGHT, "Light", wxITEM_RADIO, -1, 0, false},
        {1, ID_MENU_APPEARANCE_DARK, "Dark", wxITEM_RADIO, -1, 0, false},
        {2, ID_MENU_RUN_ALL, "Run All", wxITEM_NORMAL, -1, 0, false},
        {2, ID_MENU_RUN_SELECTED, "Run Selected", wxITEM_NORMAL, -1, 0, false},
        {2, ID_MENU_RUN_LINE, "Run Current Line", wxITEM_NORMAL, -1, 0, false},
        {2, ID_MENU_RUN_LINE_IN_TEXT, "Run Current Line In Text", wxITEM_NORMAL, -1, 0, false},
        {2, ID_MENU_RUN_STATEMENT, "Run Statement", wxITEM_NORMAL, -1, 0, false},
        {2, ID_MENU_EXPLAIN, "Explain", wxITEM_NORMAL, wxACCEL_NORMAL, WXK_F9, false},
        {2, ID_MENU_EXPLAIN_ANALYZE, "Explain Analyze", wxITEM_NORMAL, wxACCEL_SHIFT, WXK_F9, false},
        {2, ID_MENU_STOP, "Stop", wxITEM_NORMAL, wxACCEL_CTRL, '.', false},
        {2, ID_MENU_COMMIT, "Commit", wxITEM_NORMAL, -1, 0, false},
        {2, ID_MENU_ROLLBACK, "Rollback", wxITEM_NORMAL, -1, 0, false},
        {3, ID_MENU_EXPORT, "Export Result...", wxITEM_NORMAL, wxACCEL_CTRL, 'E', false},
        {3, ID_MENU_DATA_APPLY, "Apply Data Changes", wxITEM_NORMAL, -1, 0, false},
        {3, ID_MENU_DATA_DISCARD, "Discard Data Changes", wxITEM_NORMAL, -1, 0, false},
        {3, ID_MENU_DATA_SET_NULL, "Set Cells NULL", wxITEM_NORMAL, -1, 0, false},
        {4, ID_MENU_ABOUT, "About", wxITEM_NORMAL, wxACCEL_ALT, 'A', false},
    };
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    const char* titles[] = {"File", "View", "Build", "Tools", "Help"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(bar->GetMenuLabelText(i), titles[i]);

    // Items in their menus, in order; the File menu has four separators.
    const int fileOrder[] = {ID_MENU_NEW, ID_MENU_OPEN, ID_MENU_SAVE, wxID_SEPARATOR, ID_MENU_NEW_TAB,
                             ID_MENU_CLOSE_TAB, ID_MENU_REOPEN_TAB, ID_MENU_NEXT_TAB, ID_MENU_PREVIOUS_TAB,
                             wxID_SEPARATOR, ID_MENU_RUN_SQL_FILE,
                             ID_MENU_DUMP, wxID_SEPARATOR, ID_MENU_NEW_CONNECTION,
                             wxID_SEPARATOR, ID_MENU_EXIT};
    const wxMenuItemList& fileItems = bar->GetMenu(0)->GetMenuItems();
    ASSERT_EQ(fileItems.size(), std::size(fileOrder));
    int position = 0;
    for (wxMenuItem* item : fileItems)
        EXPECT_EQ(item->GetId(), fileOrder[position++]);

    for (const MenuCase& expected : cases) {
        SCOPED_TRACE(expected.label);
        wxMenuItem* item = bar->GetMenu(expected.menu)->FindItem(expected.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetItemLabelText(), expected.label);
        EXPECT_EQ(item->GetKind(), expected.kind);
        EXPECT_TRUE(item->GetHelp().empty());
        if (expected.kind == wxITEM_CHECK) {
            EXPECT_EQ(item->IsChecked(), expected.checked);
        }
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        if (expected.flags < 0) {
            EXPECT_EQ(accel, nullptr);
        } else {
            ASSERT_NE(accel, nullptr);
            EXPECT_EQ(accel->GetFlags(), expected.flags);
            EXPECT_EQ(accel->GetKeyCode(), expected.key);
        }
    }
    EXPECT_FALSE(frame->autoComp);
}

TEST_F(FrameLayoutTest, ToolbarToolsAndChoicesInOrder)
{
    wxToolBar* toolBar = frame->GetToolBar();
    ASSERT_NE(toolBar, nullptr);
    EXPECT_EQ(toolBar->GetId(), ID_TOOLBAR);
    EXPECT_EQ(toolBar->GetToolBitmapSize(), wxSize(32, 32));
    struct ToolCase {
        int id;  // wxID_SEPARATOR for a separator
        const char* label;
        const char* shortHelp;
    };
    const ToolCase cases[] = {
        {ID_TOOL_NEW_CONNECTION, "New Connection", "New Connection"},
        {ID_TOOL_NEW, "New", "New\nCtrl+N"},
        {ID_TOOL_OPEN, "Open", "Open\nCtrl+O"},
        {ID_TOOL_SAVE, "Save", "Save\nCtrl+S"},
        {wxID_SEPARATOR, "", ""},
        {ID_TOOL_RUN, "Run", "Run\n(F5)"},
        {ID_TOOL_RUN_LINE, "Run Current Line", "Run Current Line\n(F6)"},
        {ID_TOOL_RUN_IN_TEXT, "Run In Text", "Run In Text\n(F7)"},
        {ID_TOOL_STOP, "Stop", "Stop\n(Ctrl+.)"},
        {ID_TOOL_APPLY_DATA, "Apply Data Changes", "Apply Data Changes\n(Ctrl+Enter)"},
        {ID_TOOL_COMMIT, "Commit", "Commit"},
        {ID_TOOL_ROLLBACK, "Rollback", "Rollback"},
        {wxID_SEPARATOR, "", ""},
        {ID_ENCODING_CHOICE, "", ""},
        {wxID_SEPARATOR, "", ""},
        {ID_DB_CHOICE, "", ""},
    };
    ASSERT_EQ(toolBar->GetToolsCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ToolCase& expected = cases[i];
        SCOPED_TRACE(i);
        const wxToolBarToolBase* tool = toolBar->GetToolByPos(static_cast<int>(i));
        if (expected.id == wxID_SEPARATOR) {
            EXPECT_TRUE(tool->IsSeparator());
            continue;
        }
        EXPECT_EQ(tool->GetId(), expected.id);
        if (tool->IsControl())
            continue;
        EXPECT_EQ(tool->GetLabel(), expected.label);
        EXPECT_EQ(tool->GetShortHelp(), expected.shortHelp);
        EXPECT_TRUE(tool->GetLongHelp().empty());
        EXPECT_EQ(tool->GetNormalBitmap().GetSize(), wxSize(32, 32));
    }
    EXPECT_EQ(toolBar->FindControl(ID_ENCODING_CHOICE), frame->encodingChoice);
    EXPECT_EQ(toolBar->FindControl(ID_DB_CHOICE), frame->dbChoice);
    EXPECT_EQ(frame->encodingChoice->GetToolTipText(), "Font Encoding");
    ASSERT_EQ(frame->encodingChoice->GetCount(), 3u);
    EXPECT_EQ(frame->encodingChoice->GetString(0), "System Default");
    EXPECT_EQ(frame->encodingChoice->GetString(1), "GBK");
    EXPECT_EQ(frame->encodingChoice->GetString(2), "UTF-8");
    EXPECT_EQ(frame->encodingChoice->GetSelection(), 0);
}

TEST_F(FrameLayoutTest, StatusFieldsShowTheFirstConnection)
{
    ASSERT_EQ(frame->statusBar, frame->GetStatusBar());
    EXPECT_EQ(frame->statusBar->GetId(), ID_STATUS_BAR);
    ASSERT_EQ(frame->statusBar->GetFieldsCount(), 7);
    const int widths[] = {-1, 100, 100, 100, 250, 110, 210};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(frame->statusBar->GetStatusWidth(i), widths[i]);
    EXPECT_EQ(Status(0), "");
    EXPECT_EQ(Status(1), wxString(TestServerParams().host));
    EXPECT_EQ(Status(2), wxString(TestServerParams().user));
    EXPECT_EQ(Status(3), wxString(TestServerParams().db));
    EXPECT_EQ(Status(4), "");
    EXPECT_EQ(Status(5), "");  // no environment
    EXPECT_EQ(Status(6), "");  // no transaction
}

TEST(FramePictures, KnownNamesOnlyExactlyAsWritten)
{
    for (const char* name : {"Icon/new.xpm", "Icon/open.xpm", "Icon/save.xpm", "Icon/run.xpm",
                             "Icon/run_line.xpm"}) {
        SCOPED_TRACE(name);
        const wxBitmap picture = BitmapFromName(name);
        ASSERT_TRUE(picture.IsOk());
        EXPECT_EQ(picture.GetSize(), wxSize(32, 32));
    }
    EXPECT_FALSE(BitmapFromName("icon/new.xpm").IsOk());
    EXPECT_FALSE(BitmapFromName("Icon/mysql.xpm").IsOk());

    const wxIcon icon = IconFromName("Icon/mysql.xpm");
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), 16);
    EXPECT_EQ(icon.GetHeight(), 16);
    EXPECT_FALSE(IconFromName("Icon/new.xpm").IsOk());
}

TEST(AboutBox, FiveLinesWithTheVersion)
{
    // The '\0' turns off wxSplit's escape character, so a backslash in the text would be kept as
    // it is.
    const wxArrayString lines = wxSplit(AboutText(), '\n', '\0');
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Orrery");
    EXPECT_EQ(lines[1], "");
    // Only the start of this line and of the homepage line is fixed; the version line must match
    // whole, with its two tabs and its trailing space.
    EXPECT_TRUE(lines[2].StartsWith("Written by:\t"));
    EXPECT_EQ(lines[3], "Version:\t\tOrrery 0.1.6 ");
    EXPECT_TRUE(lines[4].StartsWith("homepage:\t"));
    EXPECT_FALSE(AboutText().EndsWith("\n"));
}

}  // namespace
