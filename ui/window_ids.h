#pragma once

// Window and command ids, each used once: FindWindowById and the event
// tables find the one window or command an id names. Other code relies on
// these values.
enum WindowId {
    // Main frame and its controls.
    ID_MAIN_FRAME = 10000,
    ID_SCHEMA_TREE = 10005,
    ID_EDIT_NOTEBOOK = 8848,
    ID_STATUS_BAR = 10008,
    ID_TOOLBAR = 10101,
    ID_TOOL_NEW = 10102,
    ID_TOOL_OPEN = 10103,
    ID_TOOL_SAVE = 10104,
    ID_TOOL_NEW_CONNECTION = 10105,
    ID_TOOL_RUN = 10106,
    ID_TOOL_RUN_IN_TEXT = 10107,
    ID_TOOL_RUN_LINE = 10108,
    ID_ENCODING_CHOICE = 10109,
    ID_DB_CHOICE = 10110,
    ID_TOOL_STOP = 10111,
    // Outside the range above: the data page's Apply, bound on its own.
    ID_TOOL_APPLY_DATA = 10112,

    // History pane.
    ID_HISTORY_PANE = 10500,
    ID_HISTORY_SEARCH = 10501,
    ID_HISTORY_SCOPE = 10502,
    ID_HISTORY_LIST = 10503,

    // Connection dialog.
    ID_CONN_SAVE_AS = 10017,
    ID_CONN_HOST = 10011,
    ID_CONN_USER = 10012,
    ID_CONN_PWD = 10013,
    ID_CONN_PORT = 10014,
    ID_CONN_DB = 10015,
    ID_CONN_CONNECT = 10016,
    ID_CONN_SAVED = 10022,
    ID_CONN_SAVE_AND_CONNECT = 10023,
    ID_CONN_TLS = 10024,
    ID_CONN_CANCEL = 10025,
    ID_CONN_STATUS = 10026,

    // Table data page.
    ID_DATA_FILTER = 10200,
    ID_DATA_LIMIT = 10201,
    ID_DATA_REFRESH = 10202,
    ID_DATA_ADD_ROW = 10203,
    ID_DATA_DELETE_ROWS = 10204,
    ID_DATA_SET_NULL = 10205,
    ID_DATA_UNDO = 10206,
    ID_DATA_APPLY = 10207,
    ID_DATA_DISCARD = 10208,
    ID_DATA_CLOSE = 10209,
    ID_DATA_GRID = 10210,
    ID_DATA_PENDING = 10211,

    // TLS dialog.
    ID_TLS_MODE = 10030,
    ID_TLS_CA_FILE = 10031,
    ID_TLS_BROWSE = 10032,

    // SSH: the connection dialog's button, the SSH dialog, ssh's questions.
    ID_CONN_SSH = 10300,
    ID_SSH_DESTINATION = 10301,
    ID_SSH_JUMP_HOSTS = 10302,
    ID_SSH_IDENTITY = 10303,
    ID_SSH_BROWSE = 10304,
    ID_SSH_PROMPT_TEXT = 10305,
    ID_SSH_PROMPT_ANSWER = 10306,
    ID_SSH_PROMPT_REMEMBER = 10307,
    // A result grid's filter bar.
    ID_GRID_FILTER = 10400,
    ID_GRID_FILTER_COLUMN = 10401,
    ID_GRID_FILTER_STOP = 10402,

    // Main frame menus.
    ID_MENU_EXIT = 12000,
    ID_MENU_NEW = 12001,
    ID_MENU_OPEN = 12002,
    ID_MENU_SAVE = 12003,
    ID_MENU_QUERY_LOG = 12004,
    ID_MENU_DATABASE_INFO = 12005,
    ID_MENU_AUTOCOMP = 12006,
    ID_MENU_ABOUT = 12007,
    ID_MENU_RUN_ALL = 12008,
    ID_MENU_RUN_SELECTED = 12009,
    ID_MENU_RUN_LINE = 12010,
    ID_MENU_RUN_LINE_IN_TEXT = 12011,
    ID_MENU_NEW_CONNECTION = 12012,
    ID_MENU_EXPORT = 12013,
    ID_MENU_RUN_STATEMENT = 12014,
    ID_MENU_STOP = 12020,
    ID_MENU_DATA_APPLY = 12100,
    ID_MENU_DATA_DISCARD = 12101,
    ID_MENU_DATA_SET_NULL = 12102,
    ID_MENU_APPEARANCE = 12250,
    ID_MENU_APPEARANCE_SYSTEM = 12251,
    ID_MENU_APPEARANCE_LIGHT = 12252,
    ID_MENU_APPEARANCE_DARK = 12253,
    ID_MENU_EXPLAIN = 12254,
    ID_MENU_EXPLAIN_ANALYZE = 12255,

    // The result notebook's Plan page.
    ID_PLAN_VIEW = 10600,
    ID_PLAN_SAVE_PNG = 10601,
    ID_PLAN_SAVE_SVG = 10602,
    ID_MENU_HISTORY = 12200,
    ID_MENU_RUN_SQL_FILE = 12201,
    ID_MENU_EXPORT_QUERY = 12150,

    // A result grid's context menu.
    ID_GRID_COPY = 12160,
    ID_GRID_COPY_CSV = 12161,
    ID_GRID_COPY_JSON = 12162,
    ID_GRID_COPY_SQL = 12163,
    ID_GRID_COPY_MARKDOWN = 12164,

    // Finding one's way through data: the cell viewer, foreign keys, Find in Database.
    ID_MENU_CELL_VIEWER = 13900,
    ID_CELL_VIEWER_PANE = 13901,
    ID_CELL_VIEWER_TEXT = 13902,
    ID_CELL_VIEWER_SET = 13903,
    ID_CELL_VIEWER_REVERT = 13904,

    // Schema tree context menu.
    ID_SCHEMA_DB_DELETE = 14001,
    ID_SCHEMA_DB_REFRESH = 14002,
    ID_SCHEMA_DB_PROPERTY = 14003,
    ID_SCHEMA_TABLE_PREVIEW = 14004,
    ID_SCHEMA_TABLE_CREATE = 14005,
    ID_SCHEMA_TABLE_STRUCTURE = 14006,
    ID_SCHEMA_TABLE_INDEX = 14007,
    ID_SCHEMA_TABLE_PROPERTY = 14008,
    ID_SCHEMA_SERVER_RECONNECT = 14009,
    ID_SCHEMA_SERVER_CLOSE = 14011,
    ID_SCHEMA_SERVER_REFRESH = 14012,
    // Outside the range above: bound on its own.
    ID_SCHEMA_TABLE_OPEN_DATA = 14020,
    ID_SCHEMA_TABLE_IMPORT_CSV = 14030,

    // Tray menu.
    ID_TRAY_HIDE = 15000,
    ID_TRAY_SHOW = 15001,
    ID_TRAY_ABOUT = 15002,
    ID_TRAY_CLOSE = 15003,
};

// Ranges of ids the frame's event table takes as a block (the bounds name no
// window of their own).
enum WindowIdRange {
    ID_TOOL_FIRST = 10100,
    ID_TOOL_LAST = ID_TOOL_STOP,
    ID_MENU_DATA_FIRST = ID_MENU_DATA_APPLY,
    ID_MENU_DATA_LAST = ID_MENU_DATA_SET_NULL,
    ID_SCHEMA_FIRST = 14000,
    ID_SCHEMA_LAST = 14013,
};

// The program's name and version as every title shows it (trailing blank included).
#define ORRERY_TITLE "Orrery 0.1.6 "
