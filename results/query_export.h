#pragma once

#include <functional>
#include <string>

#include <wx/string.h>

#include "results/export_format.h"

class Connection;
class ResultNotebook;
class wxStatusBar;
class wxWindow;

// How an Export Query ended.
struct QueryExportEnd {
    bool written = false;       // the file holds every row of the result
    long long rows = 0;         // rows written (before a stop or failure too)
    unsigned long long bytes = 0;
    long milliseconds = 0;
    bool stopped = false;       // Stop was asked for
    bool connectionClosed = false;  // the connection was closed before the export ended
    int errorNo = 0;            // the server's error, 0 when none
    wxString errorText;
    wxString fileError;         // why the file could not be written, "" when it could
    bool fileDamaged = false;   // the old file was partly overwritten before that failure
    bool noRowSet = false;      // the statements gave no rows to write
    int laterRowSets = 0;       // row sets after the first, read and dropped
};
using QueryExportHandler = std::function<void(const QueryExportEnd&)>;

// Runs sql on the connection and writes the rows of its first row set to
// the file at path as they arrive, in the format, never keeping them: memory
// stays bounded whatever their number. The statements run on the
// connection's thread and the file is written there; meanwhile the status
// bar and a small window over the main one (ExportProgress, not
// modal) show the rows, bytes and time so far, and that window's Stop, like
// the connection's, ends the export. The file appears whole or not at all: the rows go to
// a temporary file beside it that replaces it only when every row is
// written (SafeFileWriter); stopped or failed, the old file stays as it was
// (only a failure while its new content is copied into a file of several
// names can leave it partly overwritten, and the line then says so).
// When it has ended the Message page gets a line saying how, and onEnd is
// called. Closing the connection stops the export the same way; its end is
// still reported, and the progress window goes. False when nothing started (the connection is busy, the file
// cannot be written; the user is told).
bool ExportQuery(Connection* connection, const wxString& sql, const wxString& path, RowFormat format,
                 ResultNotebook* resultNotebook, wxStatusBar* statusBar, QueryExportHandler onEnd = {});

// The Message page line of an export's end.
wxString QueryExportMessage(const QueryExportEnd& end, const wxString& path);
// "12.5 MB" and the like.
wxString ByteCountText(unsigned long long bytes);

// The formats in the order of the file dialog's types.
RowFormat QueryExportFormatAt(int filterIndex);

// Asks for the file and its format ("Export Query" dialog), then ExportQuery.
// Says why when there is nothing to run.
void ExportQueryWithDialog(wxWindow* parent, Connection* connection, const wxString& sql,
                           ResultNotebook* resultNotebook, wxStatusBar* statusBar);
