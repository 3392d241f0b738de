#pragma once

// The main window's status bar: its fields, and the one writer of each.
// Every writer takes a null bar (a window without one) and does nothing.

#include <wx/string.h>

class wxStatusBar;

enum class StatusField {
    Notice = 0,    // the rest of the bar: menu help, an export's progress
    Host = 1,      // the connection's host (widened to fit it)
    User = 2,      // the connection's user
    Database = 3,  // the current database
    Time = 4,      // the last run's time, or a run's progress
};
constexpr int statusFieldCount = 5;

// Gives the bar its fields and their widths.
void SetUpStatusFields(wxStatusBar* statusBar);

void ShowStatusNotice(wxStatusBar* statusBar, const wxString& text);
void ShowStatusHost(wxStatusBar* statusBar, const wxString& host);
void ShowStatusUser(wxStatusBar* statusBar, const wxString& user);
void ShowStatusDatabase(wxStatusBar* statusBar, const wxString& database);
void ShowStatusTime(wxStatusBar* statusBar, const wxString& text);
