#pragma once

// The main window's status bar: its fields, and the one writer of each.
// Every writer takes a null bar (a window without one) and does nothing.

#include <wx/string.h>

#include "db/session_settings.h"

class wxStatusBar;

enum class StatusField {
    Notice = 0,    // the rest of the bar: menu help, an export's progress
    Host = 1,      // the connection's host (widened to fit it)
    User = 2,      // the connection's user
    Database = 3,  // the current database
    Time = 4,      // the last run's time, or a run's progress
    Environment = 5,  // the connection's environment: its word on its band
    Transaction = 6,  // "Transaction open (3 statements)", or nothing
};
constexpr int statusFieldCount = 7;

// Gives the bar its fields and their widths.
void SetUpStatusFields(wxStatusBar* statusBar);

void ShowStatusNotice(wxStatusBar* statusBar, const wxString& text);
void ShowStatusHost(wxStatusBar* statusBar, const wxString& host);
void ShowStatusUser(wxStatusBar* statusBar, const wxString& user);
void ShowStatusDatabase(wxStatusBar* statusBar, const wxString& database);
void ShowStatusTime(wxStatusBar* statusBar, const wxString& text);
// The word of the connection's environment, on a band of its colour drawn
// over the field (readable on the bar's background); nothing without one.
void ShowStatusEnvironment(wxStatusBar* statusBar, const SessionSettings& settings);
void ShowStatusTransaction(wxStatusBar* statusBar, bool open, long statements);
