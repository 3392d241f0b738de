#include "app/orrery_frame.h"

#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/simplebook.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "app/frame_admin.h"
#include "app/frame_csv_import.h"
#include "app/frame_dump.h"
#include "app/frame_designer.h"
#include "app/frame_history.h"
#include "app/frame_pictures.h"
#include "app/frame_read_only.h"
#include "app/frame_sql_file.h"
#include "app/tab_run_queue.h"
#include "app/end_on_signal.h"
#include "app/frame_transactions.h"
#include "app/frame_workspace.h"
#include "app/task_bar_icon.h"
#include "connect/link_notice.h"
#include "db/db_session.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "history/history_recorder.h"
#include "navigate/frame_navigation.h"
#include "navigate/key_navigator.h"
#include "results/result_notebook.h"
#include "schema/schema_tree.h"
#include "ui/status_fields.h"
#include "ui/window_ids.h"

wxIMPLEMENT_CLASS(Orrery, wxFrame);

Orrery::Orrery(wxWindow* parent, DbSession* dbSession, wxWindowID id, const wxString& title,
               const wxPoint& position, const wxSize& size, long style)
    : auiManager(nullptr, wxAUI_MGR_DEFAULT)
{
    Create(parent, id, title, position, size, style, "frame");
    SetIcon(IconFromName("Icon/mysql.xpm"));
    Centre(wxBOTH);
    Bind(wxEVT_CHAR_HOOK, &Orrery::OnEditorEscape, this);
    Bind(wxEVT_MENU_OPEN, &Orrery::OnMenuShown, this);
    Bind(wxEVT_MENU_CLOSE, &Orrery::OnMenuShown, this);
    Bind(EVT_RUN_REQUEST, &Orrery::OnRunRequest, this);
    auiManager.SetManagedWindow(this);

    BuildMenuBar();
    BuildToolBar();

    schemaTree = new wxTreeCtrl(this, ID_SCHEMA_TREE, wxDefaultPosition, wxSize(240, 100),
                                wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT,
                                wxDefaultValidator, "treeCtrl");
    editNotebook = new EditNotebook(this, ID_EDIT_NOTEBOOK, wxDefaultPosition, wxSize(wxDefaultCoord, 600));
    // Each tab's result pages stay made while other tabs are shown.
    resultBook = new wxSimplebook(this, wxID_ANY);
    editNotebook->SetResultBook(resultBook);
    // The facts go with the handle (an SSH tunnel among them ends with the page).
    // Without a handle (the workspace is reopened instead) there is no first page.
    if (dbSession->handle)
        editNotebook->AddEditPage(dbSession->handle, std::move(dbSession->facts), dbSession->name);
    FillServerNode(editNotebook->PageConnection(0), schemaTree, editNotebook, dbSession->name, dbChoice,
                   true, 0);

    queryLog = new Edit(this, wxID_ANY, wxDefaultPosition, wxSize(wxDefaultCoord, 120),
                        wxSUNKEN_BORDER | wxVSCROLL, false);
    NoteUnencryptedLink(editNotebook->PageConnection(0), queryLog);

    // The side panes keep the toolkit's default pane look, minus the buttons
    // that would let them vanish without the View menu noticing.
    auiManager.AddPane(queryLog, wxAuiPaneInfo()
                                     .Name("Log")
                                     .Caption("Query Log")
                                     .Bottom()
                                     .Layer(1)
                                     .Row(0)
                                     .Position(1)
                                     .CloseButton(false)
                                     .MaximizeButton(false));
    auiManager.AddPane(schemaTree, wxAuiPaneInfo()
                                       .Name("treeview")
                                       .Caption("Database Info")
                                       .Left()
                                       .Layer(1)
                                       .Row(0)
                                       .Position(1)
                                       .CloseButton(false)
                                       .MaximizeButton(false));
    AddHistoryPane(this);
    AddAdminPanes(this);
    AddNavigation(this);
    BindRunSqlFile(this);
    BindTransactionCommands(this);
    BindImportCsv(this);
    BindDump(this);
    BindSchemaEditing(this);
    BindReadOnlySwitch(this);
    auiManager.AddPane(editNotebook,
                       wxAuiPaneInfo().Name("editor").CenterPane().Top().Layer(0).Row(0).Position(0));
    auiManager.AddPane(resultBook, wxAuiPaneInfo().Name("output").CenterPane());
    auiManager.Update();

    // 0x0200 is no status-bar style in this toolkit version; the bar behaves as
    // with the size grip alone.
    statusBar = new wxStatusBar(this, ID_STATUS_BAR, wxSTB_SIZEGRIP | 0x0200, "statusBar");
    SetUpStatusFields(statusBar);
    SetStatusBar(statusBar);
    ShowConnectionStatus(editNotebook->PageConnection(0), statusBar);
    // A tab shown while its session connected gets its database and host now.
    editNotebook->OnTabConnected([this](int page) {
        if (page != editNotebook->GetSelection())
            return;
        SwitchPageDatabases(-2, page, editNotebook, dbChoice, statusBar);
        ShowConnectionStatus(editNotebook->PageConnection(page), statusBar);
    });
    ApplyAppearance();

    // Without a notification area the icon would never be seen, and closing the
    // window would hide it for good; so no icon is made there at all.
    if (wxTaskBarIcon::IsAvailable()) {
        trayIcon = new MyTaskBarIcon(this);
        trayIcon->SetIcon(IconFromName("Icon/mysql.xpm"), ORRERY_TITLE);
    }
}

ResultNotebook* Orrery::CurrentResults() const
{
    return editNotebook ? editNotebook->CurrentResults() : nullptr;
}

Orrery::~Orrery()
{
    workspace.reset();
    SetBeforeSignalEnd(nullptr);
    auiManager.UnInit();
    delete trayIcon;
}

void Orrery::BuildMenuBar()
{
    auto* menuBar = new wxMenuBar;

    auto* fileMenu = new wxMenu;
    fileMenu->Append(ID_MENU_NEW, wxGetTranslation("New\tCtrl+N"), wxString());
    fileMenu->Append(ID_MENU_OPEN, wxGetTranslation("Open\tCtrl+O"), wxString());
    fileMenu->Append(ID_MENU_SAVE, wxGetTranslation("Save\tCtrl+S"), wxString());
    fileMenu->AppendSeparator();
    // Ctrl+Tab and Ctrl+Shift+Tab move between the tabs too (OnEditorEscape).
    fileMenu->Append(ID_MENU_NEW_TAB, "New Query Tab\tCtrl+T", wxString());
    fileMenu->Append(ID_MENU_CLOSE_TAB, "Close Tab\tCtrl+W", wxString());
    fileMenu->Append(ID_MENU_REOPEN_TAB, "Reopen Closed Tab\tCtrl+Shift+T", wxString());
    fileMenu->Append(ID_MENU_NEXT_TAB, "Next Tab\tCtrl+PgDn", wxString());
    fileMenu->Append(ID_MENU_PREVIOUS_TAB, "Previous Tab\tCtrl+PgUp", wxString());
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_MENU_RUN_SQL_FILE, "Run SQL File...", wxString());
    fileMenu->Append(ID_MENU_DUMP, "Dump to SQL File...", wxString());
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_MENU_NEW_CONNECTION, wxGetTranslation("New Connection\tAlt+N"), wxString());
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_MENU_EXIT, wxGetTranslation("Exit\tESC"), wxString());
    menuBar->Append(fileMenu, wxGetTranslation("File"));

    auto* viewMenu = new wxMenu;
    viewMenu->AppendCheckItem(ID_MENU_AUTOCOMP, "AutoComp\tF8", wxString());
    viewMenu->AppendCheckItem(ID_MENU_QUERY_LOG, "Query Log\tCtrl+2", wxString());
    viewMenu->AppendCheckItem(ID_MENU_DATABASE_INFO, "Database Info\tCtrl+1", wxString());
    viewMenu->AppendCheckItem(ID_MENU_HISTORY, "History\tCtrl+3", wxString());
    viewMenu->Append(ID_MENU_PROCESSES, "Processes", wxString());
    viewMenu->Append(ID_MENU_SERVER_STATUS, "Server Status", wxString());
    viewMenu->AppendCheckItem(ID_MENU_CELL_VIEWER, "Cell Viewer\tCtrl+4", wxString());
    viewMenu->Append(ID_MENU_NAV_BACK, "Back\tAlt+Left", wxString());
    viewMenu->Append(ID_MENU_NAV_FORWARD, "Forward\tAlt+Right", wxString());
    viewMenu->AppendSeparator();
    viewMenu->AppendSubMenu(AppearanceMenu(), "Appearance");
    menuBar->Append(viewMenu, "View");

    // "...F5" is no key the toolkit knows: the run keys belong to the editors.
    auto* buildMenu = new wxMenu;
    buildMenu->Append(ID_MENU_RUN_ALL, "Run All\t...F5", wxString());
    buildMenu->Append(ID_MENU_RUN_SELECTED, "Run Selected\t...F5", wxString());
    buildMenu->Append(ID_MENU_RUN_LINE, "Run Current Line\t...F6", wxString());
    buildMenu->Append(ID_MENU_RUN_LINE_IN_TEXT, "Run Current Line In Text\t...F7", wxString());
    // Not "...Ctrl+Enter": the toolkit would skip the modifier it does not know
    // and make plain Enter the item's accelerator.
    buildMenu->Append(ID_MENU_RUN_STATEMENT, "Run Statement\t(Ctrl+Enter)", wxString());
    buildMenu->AppendSeparator();
    buildMenu->Append(ID_MENU_EXPLAIN, "Explain\tF9", wxString());
    buildMenu->Append(ID_MENU_EXPLAIN_ANALYZE, "Explain Analyze\tShift+F9", wxString());
    buildMenu->AppendSeparator();
    buildMenu->Append(ID_MENU_STOP, "Stop\tCtrl+.", wxString());
    buildMenu->AppendSeparator();
    buildMenu->Append(ID_MENU_COMMIT, "Commit", wxString());
    buildMenu->Append(ID_MENU_ROLLBACK, "Rollback", wxString());
    menuBar->Append(buildMenu, "Build");

    auto* toolsMenu = new wxMenu;
    toolsMenu->Append(ID_MENU_EXPORT, "Export Result...\tCtrl+E", wxString());
    toolsMenu->Append(ID_MENU_EXPORT_QUERY, "Export Query...", wxString());
    // The keys belong to the data page's grid, as the run keys to the editors.
    toolsMenu->AppendSeparator();
    toolsMenu->Append(ID_MENU_DATA_APPLY, "Apply Data Changes\t(Ctrl+Enter)", wxString());
    toolsMenu->Append(ID_MENU_DATA_DISCARD, "Discard Data Changes", wxString());
    toolsMenu->Append(ID_MENU_DATA_SET_NULL, "Set Cells NULL\t(Ctrl+Shift+N)", wxString());
    menuBar->Append(toolsMenu, "Tools");

    auto* helpMenu = new wxMenu;
    helpMenu->Append(ID_MENU_ABOUT, wxGetTranslation("About\tAlt+A"), wxString());
    menuBar->Append(helpMenu, "Help");

    SetMenuBar(menuBar);
    CheckAppearanceItem();
    menuBar->Check(ID_MENU_DATABASE_INFO, true);
    menuBar->Check(ID_MENU_QUERY_LOG, true);
}

void Orrery::BuildToolBar()
{
    auto* toolBar = new wxToolBar(this, ID_TOOLBAR, wxDefaultPosition, wxDefaultSize,
                                  wxTB_FLAT | wxTB_NODIVIDER, "toolbar");
    toolBar->SetToolBitmapSize(wxSize(32, 32));

    // Each picture comes in a light and a dark variant (ToolPicture); the
    // appearance's change sets them again.
    const wxBitmapBundle newConnection = ToolPicture(ID_TOOL_NEW_CONNECTION);
    toolBar->AddTool(ID_TOOL_NEW_CONNECTION, wxGetTranslation("New Connection"), newConnection,
                     newConnection, wxITEM_NORMAL, wxGetTranslation("New Connection"), wxString());
    struct Tool {
        int id;
        const char* label;
        wxBitmapBundle picture;
        const char* shortHelp;
    };
    const Tool fileTools[] = {
        {ID_TOOL_NEW, "New", ToolPicture(ID_TOOL_NEW), "New\nCtrl+N"},
        {ID_TOOL_OPEN, "Open", ToolPicture(ID_TOOL_OPEN), "Open\nCtrl+O"},
        {ID_TOOL_SAVE, "Save", ToolPicture(ID_TOOL_SAVE), "Save\nCtrl+S"},
    };
    const Tool runTools[] = {
        {ID_TOOL_RUN, "Run", ToolPicture(ID_TOOL_RUN), "Run\n(F5)"},
        {ID_TOOL_RUN_LINE, "Run Current Line", ToolPicture(ID_TOOL_RUN_LINE),
         "Run Current Line\n(F6)"},
        {ID_TOOL_RUN_IN_TEXT, "Run In Text", ToolPicture(ID_TOOL_RUN_IN_TEXT), "Run In Text\n(F7)"},
        {ID_TOOL_STOP, "Stop", ToolPicture(ID_TOOL_STOP), "Stop\n(Ctrl+.)"},
        {ID_TOOL_APPLY_DATA, "Apply Data Changes", ToolPicture(ID_TOOL_APPLY_DATA),
         "Apply Data Changes\n(Ctrl+Enter)"},
        {ID_TOOL_COMMIT, "Commit", ToolPicture(ID_TOOL_COMMIT), "Commit"},
        {ID_TOOL_ROLLBACK, "Rollback", ToolPicture(ID_TOOL_ROLLBACK), "Rollback"},
    };
    auto addTools = [toolBar](const Tool* first, const Tool* last) {
        for (const Tool* tool = first; tool != last; ++tool)
            toolBar->AddTool(tool->id, wxGetTranslation(tool->label), tool->picture, wxBitmapBundle(),
                             wxITEM_NORMAL, wxGetTranslation(tool->shortHelp), wxString());
    };
    addTools(std::begin(fileTools), std::end(fileTools));
    toolBar->AddSeparator();
    addTools(std::begin(runTools), std::end(runTools));
    toolBar->AddSeparator();

    // Both choices get their entries after the toolbar has sized them: give them
    // room for "System Default" and a usual database name up front.
    encodingChoice = new wxChoice(toolBar, ID_ENCODING_CHOICE, wxDefaultPosition,
                                  FromDIP(wxSize(150, -1)), wxArrayString(), 0, wxDefaultValidator,
                                  "choice");
    toolBar->AddControl(encodingChoice);
    encodingChoice->SetToolTip("Font Encoding");
    encodingChoice->Append("System Default");
    encodingChoice->Append("GBK");
    encodingChoice->Append("UTF-8");
    encodingChoice->SetSelection(0);
    toolBar->AddSeparator();

    dbChoice = new wxChoice(toolBar, ID_DB_CHOICE, wxDefaultPosition, FromDIP(wxSize(200, -1)),
                            wxArrayString(), 0, wxDefaultValidator, "choice");
    toolBar->AddControl(dbChoice);

    toolBar->EnableTool(ID_TOOL_STOP, false);
    toolBar->EnableTool(ID_TOOL_APPLY_DATA, false);
    toolBar->EnableTool(ID_TOOL_COMMIT, false);
    toolBar->EnableTool(ID_TOOL_ROLLBACK, false);
    toolBar->Realize();
    SetToolBar(toolBar);
}
