#pragma once

class wxFrame;
class wxString;
struct DbSession;

// The main window's code is a module of its own, loaded once the first
// connection is made: with it come the docking and editor libraries, which
// the connection dialog does not need, so the dialog shows without waiting
// for them.

// The name the module gives its entry point (a CreateMainFrame).
inline constexpr char mainFrameEntry[] = "OrreryCreateMainFrame";

// Loads the module (the first time) and builds the main window with it. On
// failure: null, and `why` says what went wrong.
wxFrame* CreateMainFrameFromModule(DbSession* dbSession, wxString* why);
