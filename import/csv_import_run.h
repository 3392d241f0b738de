#pragma once

#include <functional>
#include <vector>

#include <wx/string.h>

#include "history/history_entry.h"
#include "import/csv_import.h"

class Connection;
class ResultNotebook;
class wxStatusBar;

// The Message page's report of an import into the table.
std::vector<wxString> CsvImportSummaryLines(const CsvImportSummary& summary, const wxString& table);
// The history's entry for an import: a comment naming the file, the table
// and the rows imported; the first error, if any. `started` holds the
// connection and the start time.
HistoryEntry CsvImportHistoryEntry(HistoryEntry started, const CsvImportSummary& summary, const wxString& path,
                                   const wxString& table);
// Status field 4 during the import.
wxString CsvImportProgressText(long long rows, long long bytesRead, long long fileSize);

// Starts the import on the connection: busy until it ends, Stop ends it (and
// rolls back), status field 4 shows the progress, the Message page gets the
// report; onEnd follows on the window's thread. False when the connection is
// busy (the user is told).
bool StartCsvImport(Connection* connection, CsvImportOptions options, const wxString& table,
                    ResultNotebook* resultNotebook, wxStatusBar* statusBar,
                    std::function<void(const CsvImportSummary&)> onEnd = {});
