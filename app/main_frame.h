#pragma once

class wxFrame;
struct DbSession;

// Builds the main window for the first connection and shows it covering the display.
wxFrame* CreateMainFrame(DbSession* dbSession);
