#include "import/csv_import_run.h"

#include <cstdio>
#include <memory>

#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "history/history_connection.h"
#include "history/history_recorder.h"
#include "results/read_only_gate.h"
#include "results/result_notebook.h"
#include "ui/connection_busy.h"
#include "ui/status_fields.h"

namespace {

constexpr int progressMilliseconds = 250;

}  // namespace

// A committed import gives one line. Otherwise a read error comes first, then the line saying that
// nothing was imported, then the listed errors.
std::vector<wxString> CsvImportSummaryLines(const CsvImportSummary& summary, const wxString& table)
{
    std::vector<wxString> lines;
    if (summary.committed) {
        lines.push_back(wxString::Format("Imported %lld rows into ", summary.rows) + table + ".");
        return lines;
    }
    if (!summary.readError.empty())
        lines.push_back("The file could not be read: " + wxString::FromUTF8(summary.readError));
    lines.push_back(summary.stopped ? "The import was stopped: no rows were imported into " + table + "."
                                    : "No rows were imported into " + table + ".");
    for (const CsvImportError& error : summary.errors) {
        // Server texts are in the connection's encoding; the reader's own are ASCII.
        const wxString text = FromServerBytes(error.text.c_str());
        lines.push_back(error.line > 0 ? wxString::Format("Line %lld: ", error.line) + text : text);
    }
    return lines;
}

HistoryEntry CsvImportHistoryEntry(HistoryEntry started, const CsvImportSummary& summary, const wxString& path,
                                   const wxString& table)
{
    HistoryEntry entry = std::move(started);
    entry.sql =
        (wxString::Format("-- Import CSV: %s into ", path) + table + wxString::Format(" (%lld rows)", summary.rows))
            .utf8_string();
    entry.durationMs = HistoryNowMs() - entry.startedMs;
    entry.rows = summary.rows;
    if (summary.committed)
        return entry;
    if (!summary.errors.empty()) {
        const CsvImportError& first = summary.errors.front();
        const wxString text = FromServerBytes(first.text.c_str());
        entry.error = (first.line > 0 ? wxString::Format("Line %lld: ", first.line) + text : text).utf8_string();
    } else if (!summary.readError.empty()) {
        entry.error = "The file could not be read: " + summary.readError;
    } else {
        entry.error = summary.stopped ? "Stopped" : "No rows were imported";
    }
    return entry;
}

wxString CsvImportProgressText(long long rows, long long bytesRead, long long fileSize)
{
    // Sizes are in units of 1,048,576 bytes: 1,572,864 of 3,145,728 bytes shows as 1.5/3.0 MB.
    const double mb = 1024.0 * 1024.0;
    return wxString::Format("%lld rows, %.1f/%.1f MB", rows, bytesRead / mb, fileSize / mb);
}

bool StartCsvImport(Connection* connection, CsvImportOptions options, const wxString& table,
                    ResultNotebook* resultNotebook, wxStatusBar* statusBar,
                    std::function<void(const CsvImportSummary&)> onEnd)
{
    if (!connection || RefusedOnReadOnly(connection, "Import CSV"))
        return false;
    if (!ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return false;
    }
    auto progress = std::make_shared<CsvImportProgress>();
    if (std::FILE* file = std::fopen(options.path.c_str(), "rb")) {
        std::fseek(file, 0, SEEK_END);
        progress->fileSize = std::ftell(file);
        std::fclose(file);
    }
    HistoryEntry history = NewHistoryEntry(*connection, wxString());
    connection->SetBusy(true);
    resultNotebook->ClearMessage();
    resultNotebook->AppendMessage("Importing " + wxString::FromUTF8(options.path) + " into " + table + "\n");
    resultNotebook->ShowPage(ResultPageName::Message);
    connection->StartTicker(progressMilliseconds, [progress, statusBar] {
        ShowStatusTime(statusBar, CsvImportProgressText(progress->rows, progress->bytesRead, progress->fileSize));
    });
    connection->Post([connection, options = std::move(options), progress, resultNotebook, statusBar, table,
                      history = std::move(history), onEnd = std::move(onEnd)](MYSQL* handle) {
        CsvImportSummary summary =
            RunCsvImport(handle, options, *progress, [connection] { return connection->StopRequested(); });
        connection->Deliver([connection, summary = std::move(summary), resultNotebook, statusBar, table,
                             path = wxString::FromUTF8(options.path), history, onEnd]() mutable {
            RecordHistory(CsvImportHistoryEntry(std::move(history), summary, path, table));
            connection->StopTicker();
            for (const wxString& line : CsvImportSummaryLines(summary, table)) {
                if (summary.committed)
                    resultNotebook->AppendMessage(line + "\n");
                else
                    resultNotebook->AppendError(line + "\n");
            }
            resultNotebook->ShowPage(ResultPageName::Message);
            ShowStatusTime(statusBar, wxString::Format("%lld rows", summary.rows));
            connection->SetBusy(false);
            if (onEnd)
                onEnd(summary);
        });
    });
    return true;
}
