#include "results/query_export.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/weakref.h>

#include "db/active_conv.h"
#include "db/column_facts.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "results/export_progress.h"
#include "results/grid_copy.h"
#include "results/read_only_gate.h"
#include "results/result_notebook.h"
#include "results/run_stop.h"
#include "results/statement_runner.h"
#include "ui/connection_busy.h"
#include "ui/file_dialogs.h"
#include "ui/safe_file_writer.h"
#include "ui/status_fields.h"

namespace {

constexpr int progressMilliseconds = 250;
// Written out in pieces of this size: large enough that writing costs
// nothing next to formatting, small enough to hold little.
constexpr std::size_t flushBytes = 256 << 10;

// What the connection's thread and the window's thread share while an export runs.
struct ExportState {
    // Atomic because one thread writes while the other reads. The two counters are updated at
    // different moments, so a progress line may show rows whose bytes are not written yet.
    std::atomic<long long> rows{0};
    std::atomic<unsigned long long> bytes{0};
};

// Writes the first row set of a batch to the file as its chunks arrive, on
// the connection's thread.
class ExportWriter : public BatchReceiver {
public:
    ExportWriter(std::unique_ptr<SafeFileWriter> file, RowFormat format, std::shared_ptr<const wxMBConv> conv,
                 std::shared_ptr<ExportState> state, std::function<void()> askStop)
        : file(std::move(file)), format(format), conv(std::move(conv)), state(std::move(state)),
          askStop(std::move(askStop))
    {
        buffer.reserve(flushBytes + (64 << 10));
    }

    bool KeepsRows() const override { return false; }
    void RowSetColumns(ColumnFactsList facts, LiteralStyle style) override
    {
        columns = std::move(facts);
        session = std::move(style);
    }
    void RowSetBegins(std::vector<std::string> names) override
    {
        ++rowSets;
        if (rowSets > 1)
            return;
        ExportColumns exportColumns;
        exportColumns.names = std::move(names);
        exportColumns.facts = std::move(columns);
        exportColumns.conv = conv;
        exportColumns.table = InsertTableOf(exportColumns.facts);
        exportColumns.session = session;
        writer = std::make_unique<RowWriter>(format, std::move(exportColumns));
        cells.resize(static_cast<std::size_t>(writer->Cols()));
        writer->Begin(buffer);
    }
    void RowsArrive(std::shared_ptr<const RowChunk> chunk) override
    {
        if (rowSets > 1 || !writer || failed)
            return;
        for (int r = 0; r < chunk->Rows(); ++r) {
            chunk->RowCells(r, cells.data());
            writer->Row(cells.data(), buffer);
            if (buffer.size() >= flushBytes && !Flush())
                return;
        }
        state->rows = writer->Rows();
    }
    void RowSetEnds(long long) override
    {
        if (rowSets > 1 || !writer || failed)
            return;
        writer->End(buffer);
        Flush();
        state->rows = writer->Rows();
    }
    void Status(ResultNode* node) override
    {
        NodePtr owned(node);
        if (node->kind == ResultError && errorNo == 0) {
            errorNo = node->errorNo;
            errorText = node->text.value_or(std::string());
        }
    }

    // Puts the file in place when everything went well; drops it otherwise.
    QueryExportEnd Finish(int lateErrorNo, const std::string& lateErrorText)
    {
        QueryExportEnd end;
        if (errorNo == 0 && lateErrorNo != 0) {
            errorNo = lateErrorNo;
            errorText = lateErrorText;
        }
        end.rows = writer ? writer->Rows() : 0;
        end.errorNo = errorNo;
        end.errorText = FromServerBytes(errorText.c_str(), conv ? *conv : ActiveConv());
        end.noRowSet = rowSets == 0;
        end.laterRowSets = rowSets > 1 ? rowSets - 1 : 0;
        if (failed) {
            end.fileError = file->Error();
            file->Discard();
        } else if (errorNo != 0 || rowSets == 0 || !writer) {
            file->Discard();
        } else if (!file->Commit()) {
            end.fileError = file->Error();
            end.fileDamaged = file->Damaged();
        } else {
            end.written = true;
        }
        end.bytes = written;
        return end;
    }

private:
    bool Flush()
    {
        // An empty buffer counts as success and causes no write.
        if (buffer.empty())
            return true;
        if (!file->Write(buffer.data(), buffer.size())) {
            // Set before the stop is requested, and never reset: from here on no more rows are
            // formatted and Finish cannot commit.
            failed = true;
            // The rest of the rows would only be read to be dropped.
            askStop();
            buffer.clear();
            return false;
        }
        written += buffer.size();
        state->bytes = written;
        buffer.clear();
        return true;
    }

    std::unique_ptr<SafeFileWriter> file;
    RowFormat format;
    std::shared_ptr<const wxMBConv> conv;
    std::shared_ptr<ExportState> state;
    std::function<void()> askStop;

    ColumnFactsList columns;
    LiteralStyle session;
    std::unique_ptr<RowWriter> writer;
    std::vector<CellBytes> cells;
    std::string buffer;
    // Counts bytes accepted by the file, not those still in the buffer. Used on the connection's
    // thread only; state carries the copy for the window.
    unsigned long long written = 0;
    int rowSets = 0;
    bool failed = false;
    int errorNo = 0;
    std::string errorText;
};

long MillisSince(const wxLongLong& start)
{
    return static_cast<long>((wxGetLocalTimeMillis() - start).GetValue());
}

void AppendMessage(ResultNotebook* resultNotebook, const wxString& text, bool red)
{
    if (red)
        resultNotebook->AppendError(text);
    else
        resultNotebook->AppendMessage(text);
    resultNotebook->ShowPage(ResultPageName::Message);
}

ExportProgress* ProgressWindow(int id)
{
    return id == wxID_NONE ? nullptr : dynamic_cast<ExportProgress*>(wxWindow::FindWindowById(id));
}

// "Exporting: 1234 rows, 1.2 MB, 3.4 sec": too long for the time field, so
// it goes to the wide field 0, and the time field shows what a run shows.
void ShowExportProgress(wxStatusBar* statusBar, long long rows, unsigned long long bytes, long milliseconds)
{
    ShowStatusNotice(statusBar, wxString::Format("Exporting: %lld rows, %s, %.1f sec", rows, ByteCountText(bytes),
                                                 milliseconds * 0.001));
    ShowStatusTime(statusBar, ProgressText(rows, milliseconds));
}

// Reports the end of one export on the window's thread, once: the end the
// job delivers, or, when the connection is closed first and drops that
// delivery, an end saying so when the last holder lets go. The connection
// releases its jobs and their deliveries on the window's thread, from its
// destructor too, so that end uses nothing of the connection. The widgets
// may be going by then: the main window's closing closes the connections.
class ExportEnding {
public:
    ExportEnding(wxString path, ResultNotebook* resultNotebook, wxStatusBar* statusBar, QueryExportHandler onEnd,
                 wxWindow* owner, int progressId, std::shared_ptr<ExportState> state, wxLongLong start)
        : path(std::move(path)), resultNotebook(resultNotebook), statusBar(statusBar), onEnd(std::move(onEnd)),
          owner(owner), progressId(progressId), state(std::move(state)), start(start)
    {
    }
    ExportEnding(const ExportEnding&) = delete;
    ExportEnding& operator=(const ExportEnding&) = delete;

    ~ExportEnding()
    {
        if (reported)
            return;
        QueryExportEnd end;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (jobEnd)
                end = *jobEnd;
        }
        if (!end.written) {
            end.connectionClosed = true;
            end.rows = std::max(end.rows, state->rows.load());
        }
        end.milliseconds = MillisSince(start);
        Report(end);
    }

    // The end the job found, noted on the connection's thread before it
    // delivers it.
    void NoteJobEnd(const QueryExportEnd& end)
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobEnd = std::make_unique<QueryExportEnd>(end);
    }

    void Report(const QueryExportEnd& end)
    {
        reported = true;
        // A main window being deleted deletes the progress window and the
        // rest of its children itself.
        const bool closing = !owner || owner->IsBeingDeleted();
        if (auto* progress = ProgressWindow(progressId); progress && !closing)
            progress->Destroy();
        if (statusBar && !closing) {
            ShowStatusNotice(statusBar, wxString());
            ShowStatusTime(statusBar, ElapsedText(end.milliseconds));
        }
        if (resultNotebook && !closing)
            AppendMessage(resultNotebook.get(), QueryExportMessage(end, path), !end.written);
        if (onEnd)
            onEnd(end);
    }

private:
    const wxString path;
    wxWeakRef<ResultNotebook> resultNotebook;
    wxWeakRef<wxStatusBar> statusBar;
    QueryExportHandler onEnd;
    wxWeakRef<wxWindow> owner;  // the main window
    const int progressId;
    std::shared_ptr<ExportState> state;
    const wxLongLong start;
    bool reported = false;  // window's thread only
    std::mutex mutex;
    std::unique_ptr<QueryExportEnd> jobEnd;  // guarded by mutex
};

}  // namespace

// Steps of 1024: 1023 gives "1023 bytes" and 1536 gives "1.5 KB".
wxString ByteCountText(unsigned long long bytes)
{
    if (bytes < 1024)
        return wxString::Format("%llu bytes", bytes);
    if (bytes < 1024ull * 1024)
        return wxString::Format("%.1f KB", bytes / 1024.0);
    if (bytes < 1024ull * 1024 * 1024)
        return wxString::Format("%.1f MB", bytes / (1024.0 * 1024));
    return wxString::Format("%.2f GB", bytes / (1024.0 * 1024 * 1024));
}

wxString QueryExportMessage(const QueryExportEnd& end, const wxString& path)
{
    const double seconds = end.milliseconds * 0.001;
    if (end.written) {
        wxString text = wxString::Format("\nExported %lld rows (%s) to %s in %.1f sec.\n", end.rows,
                                         ByteCountText(end.bytes), path, seconds);
        if (end.laterRowSets > 0)
            text += wxString::Format("Only the first result was written; %d more were left out.\n",
                                     end.laterRowSets);
        return text;
    }
    wxString why;
    if (end.connectionClosed)
        why = "the connection was closed";
    else if (!end.fileError.empty())
        why = wxString::Format("the file could not be written (%s)", end.fileError);
    else if (end.stopped)
        why = "stopped";
    else if (end.errorNo != 0)
        why = wxString::Format("Error %d: %s", end.errorNo, end.errorText);
    else if (end.noRowSet)
        why = "the statements gave no rows";
    else
        why = "not finished";
    if (end.fileDamaged)
        return wxString::Format("\nExport not written (%s) after %lld rows.\n", why, end.rows);
    return wxString::Format("\nExport not written (%s) after %lld rows; %s was left as it was.\n", why, end.rows,
                            path);
}

RowFormat QueryExportFormatAt(int filterIndex)
{
    // The index counts from 0 in the order of the filters in ExportQueryWithDialog, so both lists
    // must change together. Index 0 and any unexpected value give tab-separated text.
    switch (filterIndex) {
    case 1: return RowFormat::Csv;
    case 2: return RowFormat::JsonLines;
    case 3: return RowFormat::SqlInsert;
    default: return RowFormat::TabSeparated;
    }
}

bool ExportQuery(Connection* connection, const wxString& sql, const wxString& path, RowFormat format,
                 ResultNotebook* resultNotebook, wxStatusBar* statusBar, QueryExportHandler onEnd)
{
    if (!StatementsCanBeSent(connection, sql))
        return false;
    auto file = std::make_unique<SafeFileWriter>();
    if (!file->Open(path)) {
        wxMessageBox(wxString::Format("The file %s cannot be written: %s.", path, file->Error()), "Export Query",
                     wxOK | wxICON_ERROR | wxCENTRE);
        return false;
    }
    const std::string bytes = ToServerBytes(sql);
    auto state = std::make_shared<ExportState>();
    const wxLongLong start = wxGetLocalTimeMillis();
    const std::shared_ptr<const wxMBConv> conv = ActiveConvShared();
    connection->SetBusy(true);
    // The progress window, over the main window; it goes when the export ends.
    wxWindow* owner = resultNotebook ? wxGetTopLevelParent(resultNotebook)
                      : statusBar    ? wxGetTopLevelParent(statusBar)
                                     : nullptr;
    // Known by its id, a number both threads may copy; looked up on this thread only.
    int progressId = wxID_NONE;
    if (owner) {
        auto* progress = new ExportProgress(owner, path, [connection, resultNotebook, statusBar] {
            StopConnectionRun(connection, resultNotebook, statusBar);
        });
        progress->Show();
        progressId = progress->GetId();
    }
    connection->StartTicker(progressMilliseconds, [statusBar, state, start, progressId] {
        const long milliseconds = MillisSince(start);
        if (statusBar)
            ShowExportProgress(statusBar, state->rows.load(), state->bytes.load(), milliseconds);
        if (auto* progress = ProgressWindow(progressId))
            progress->ShowFigures(state->rows.load(), state->bytes.load(), milliseconds * 0.001);
    });
    auto ending = std::make_shared<ExportEnding>(path, resultNotebook, statusBar, std::move(onEnd), owner, progressId,
                                                 state, start);
    auto shared = std::make_shared<std::unique_ptr<SafeFileWriter>>(std::move(file));
    connection->Post([connection, bytes, format, conv, state, shared, start, ending](MYSQL* handle) {
        auto askStop = [connection] {
            connection->Deliver([connection] { connection->Stop([](const std::string&) {}); });
        };
        ExportWriter writer(std::move(*shared), format, conv, state, askStop);
        const StreamSummary summary = StreamBatch(handle, bytes, writer);
        QueryExportEnd end = writer.Finish(summary.lateErrorNo, summary.lateErrorText);
        ending->NoteJobEnd(end);
        connection->Deliver([connection, end, start, ending]() mutable {
            connection->StopTicker();
            end.milliseconds = MillisSince(start);
            end.stopped = connection->StopRequested() && end.fileError.empty();
            connection->SetBusy(false);
            ending->Report(end);
        });
    });
    return true;
}

void ExportQueryWithDialog(wxWindow* parent, Connection* connection, const wxString& sql,
                           ResultNotebook* resultNotebook, wxStatusBar* statusBar)
{
    if (!connection) {
        wxMessageBox("No connection is open.", "Message", wxOK, nullptr);
        return;
    }
    if (sql.Strip(wxString::both).empty()) {
        wxMessageBox("There is no statement to export: put the caret in one, or select the statements.",
                     "Export Query", wxOK | wxICON_INFORMATION, nullptr);
        return;
    }
    if (!ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return;
    }
    // A read-only connection sends no text it would not run.
    WhenReadOnlyAllows(
        connection, sql,
        [parent, sql, resultNotebook, statusBar](Connection* allowed) {
            const FileChoice choice =
                AskFileToSave(parent, "Export Query",
                              "Tab-separated text (*.tsv)|*.tsv|CSV, comma-separated values (*.csv)|*.csv|"
                              "JSON Lines (*.jsonl)|*.jsonl|SQL INSERT statements (*.sql)|*.sql");
            if (!choice.Chosen())
                return;
            ExportQuery(allowed, sql, choice.path, QueryExportFormatAt(choice.type), resultNotebook, statusBar);
        },
        [](const wxString& message) {
            wxMessageBox(message.Strip(wxString::both), "Export Query", wxOK | wxICON_INFORMATION, nullptr);
        });
}
