#pragma once

#include <functional>
#include <string>

#include <wx/string.h>

#include "dump/dump_writer.h"

class Connection;
class ResultNotebook;
class wxStatusBar;
class wxWindow;

// How a dump or a copy ended, as the Message page reports it.
struct DumpEnd {
    bool done = false;   // the file is in place, or the copy complete
    bool stopped = false;
    wxString error;      // why not, "" when done or stopped
    bool fileDamaged = false;
    DumpOutcome outcome;
    unsigned long long bytes = 0;
    long milliseconds = 0;
};
using DumpEndHandler = std::function<void(const DumpEnd&)>;

// Dumps on a session of its own, made like the source connection's (so every
// page stays usable), to the file at path, through a temporary file that
// takes the path only when the dump is complete. A small window over the
// owner shows the tables done, rows, bytes and time, with Stop; the Message
// page gets the end. False when nothing started (the file cannot be written:
// the user is told).
bool StartDump(wxWindow* owner, Connection* source, const DumpOptions& options, const wxString& path,
               ResultNotebook* resultNotebook, wxStatusBar* statusBar, DumpEndHandler onEnd = {});

// The same statements sent to a session made like the target connection's,
// into the database named (made when missing), with the same progress and Stop.
bool StartCopy(wxWindow* owner, Connection* source, const DumpOptions& options, Connection* target,
               const std::string& targetDatabase, const wxString& targetName, ResultNotebook* resultNotebook,
               wxStatusBar* statusBar, DumpEndHandler onEnd = {});

// The Message page's line for the end.
wxString DumpEndMessage(const DumpEnd& end, const wxString& where, bool copy);

// The window's name, to find it.
extern const char* const dumpProgressName;
