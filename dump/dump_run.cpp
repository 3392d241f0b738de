#include "dump/dump_run.h"

#include <atomic>
#include <memory>

#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "db/connection.h"
#include "db/session_like.h"
#include "dump/dump_copy_sink.h"
#include "dump/dump_file_sink.h"
#include "results/export_progress.h"
#include "results/query_export.h"
#include "results/result_notebook.h"
#include "ui/safe_file_writer.h"
#include "ui/status_fields.h"

const char* const dumpProgressName = "dumpProgress";

namespace {

constexpr int progressMilliseconds = 250;

// What the sessions' threads and the window's thread share while a run goes.
struct RunShared {
    DumpOptions options;
    DumpProgress progress;
    std::atomic<bool> stop{false};
    StatementPipe pipe;
    std::unique_ptr<FileDumpSink> file;  // a dump to a file; used on the reading thread only
};

// The progress window owns the run: its sessions (closed with it, after their
// work was stopped), and the end's report. It goes when the run has ended,
// and with the main window.
class DumpRunWindow : public ExportProgress {
public:
    DumpRunWindow(wxWindow* owner, Connection* source, Connection* target, std::string targetDatabase,
                  std::shared_ptr<RunShared> shared, wxString where, ResultNotebook* resultNotebook,
                  wxStatusBar* statusBar, DumpEndHandler onEnd)
        : ExportProgress(owner, where, [this] { StopRun(); }, target ? "Copy to Connection" : "Dump to SQL File",
                         (target ? "Copying to " : "Dumping to ") + where),
          targetDatabase(std::move(targetDatabase)), copy(target != nullptr), shared(std::move(shared)), where(std::move(where)), resultNotebook(resultNotebook),
          statusBar(statusBar), onEnd(std::move(onEnd))
    {
        SetName(dumpProgressName);
        Figures()->SetLabel("Connecting...");
        start = wxGetLocalTimeMillis();
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowProgress(); });
        timer.Start(progressMilliseconds);
        sourceAttempt = ConnectSessionLike(*source, *this, [this](ConnectOutcome& outcome) {
            Connected(outcome, sourceSession, sourceAttempt);
        });
        if (target)
            targetAttempt = ConnectSessionLike(*target, *this, [this](ConnectOutcome& outcome) {
                Connected(outcome, targetSession, targetAttempt);
            });
    }

    ~DumpRunWindow() override
    {
        timer.Stop();
        // Work still under way (the main window is closing) ends now: the
        // sessions' destructors interrupt their reads and join.
        shared->stop = true;
        shared->pipe.Close(false);
        targetAttempt.reset();
        sourceAttempt.reset();
    }

private:
    void Connected(ConnectOutcome& outcome, std::unique_ptr<Connection>& session,
                   std::unique_ptr<ConnectAttempt>& attempt)
    {
        if (!outcome.handle) {
            connectError = outcome.error;
            shared->stop = true;
            shared->pipe.Close(false);
        } else {
            session = std::make_unique<Connection>(outcome.handle, std::move(outcome.facts));
        }
        // The attempt has delivered; it goes once this call is over.
        CallAfter([this, &attempt] { attempt.reset(); });
        if (!connectError.empty()) {
            if (!readEnded)
                Finish();
            return;
        }
        if (sourceSession && (!copy || targetSession))
            Begin();
    }

    void Begin()
    {
        if (shared->stop) {
            Finish();
            return;
        }
        Connection* reader = sourceSession.get();
        std::shared_ptr<RunShared> run = shared;
        auto askStop = [reader] { reader->Deliver([reader] { reader->Stop([](const std::string&) {}); }); };
        if (copy) {
            writeEnded = false;
            Connection* writer = targetSession.get();
            writer->Post([this, writer, run](MYSQL* handle) {
                const CopyWriteOutcome written = WriteCopyStatements(handle, run->pipe);
                writer->Deliver([this, written] {
                    writeEnded = true;
                    writeOutcome = written;
                    if (readEnded)
                        Finish();
                });
            });
        }
        const bool toCopy = copy;
        const std::string targetDatabase = this->targetDatabase;
        reader->Post([this, reader, run, askStop, toCopy, targetDatabase](MYSQL* handle) {
            DumpEnd end;
            auto stop = [run] { return run->stop.load(); };
            if (toCopy) {
                CopyDumpSink sink(run->pipe, targetDatabase);
                end.outcome = RunDump(handle, run->options, sink, run->progress, stop, askStop);
                run->pipe.Close(end.outcome.complete);
                end.bytes = sink.Bytes();
            } else {
                end.outcome = RunDump(handle, run->options, *run->file, run->progress, stop, askStop);
                end.bytes = run->file->Bytes();
                if (end.outcome.complete && !run->file->Commit()) {
                    end.error = wxString::FromUTF8(run->file->Error());
                    end.fileDamaged = run->file->Damaged();
                } else if (!end.outcome.complete) {
                    run->file->Discard();
                }
            }
            reader->Deliver([this, end] {
                readEnd = end;
                readEnded = true;
                if (writeEnded)
                    Finish();
            });
        });
    }

    void StopRun()
    {
        shared->stop = true;
        shared->pipe.Close(false);
        if (sourceSession)
            sourceSession->Stop([](const std::string&) {});
        if (targetSession)
            targetSession->Stop([](const std::string&) {});
        // Still connecting: nothing to wait for.
        if (!readStarted())
            Finish();
    }
    bool readStarted() const { return sourceSession && (!copy || targetSession); }

    void ShowProgress()
    {
        if (!readStarted())
            return;
        const DumpProgress& progress = shared->progress;
        const double seconds = (wxGetLocalTimeMillis() - start).ToDouble() / 1000.0;
        ShowFigures(progress.rows.load(), progress.bytes.load(), seconds,
                    wxString::Format("%d of %d tables", progress.tablesDone.load(), progress.tablesTotal.load()));
        if (statusBar)
            ShowStatusNotice(statusBar.get(), wxString::Format("%s: %lld rows, %s", copy ? "Copying" : "Dumping",
                                                               progress.rows.load(),
                                                               ByteCountText(progress.bytes.load())));
    }

    void Finish()
    {
        if (finished)
            return;
        finished = true;
        timer.Stop();
        DumpEnd end = readEnd;
        end.milliseconds = static_cast<long>((wxGetLocalTimeMillis() - start).GetValue());
        if (!connectError.empty()) {
            end.error = "no session could be made: " + connectError;
        } else if (!readEnded) {
            end.stopped = true;  // stopped while connecting
        } else if (copy && writeOutcome.errorNo != 0) {
            end.error = wxString::FromUTF8("Error " + std::to_string(writeOutcome.errorNo) +
                                           " on the target: " + writeOutcome.errorText);
        } else if (end.error.empty() && end.outcome.stopped) {
            end.stopped = true;
        } else if (end.error.empty() && !end.outcome.complete) {
            end.error = wxString::FromUTF8(end.outcome.error);
        }
        end.done = end.error.empty() && !end.stopped && end.outcome.complete;
        if (!end.done && !copy && shared->file && !readEnded)
            shared->file->Discard();
        if (statusBar)
            ShowStatusNotice(statusBar.get(), wxString());
        if (resultNotebook) {
            const wxString line = DumpEndMessage(end, where, copy);
            if (end.done)
                resultNotebook->AppendMessage(line);
            else
                resultNotebook->AppendError(line);
            resultNotebook->ShowPage(ResultPageName::Message);
        }
        if (onEnd)
            onEnd(end);
        Destroy();
    }

    const std::string targetDatabase;
    const bool copy;
    std::shared_ptr<RunShared> shared;
    const wxString where;
    wxWeakRef<ResultNotebook> resultNotebook;
    wxWeakRef<wxStatusBar> statusBar;
    DumpEndHandler onEnd;
    wxLongLong start;
    wxTimer timer;
    wxString connectError;
    bool readEnded = false;
    bool writeEnded = true;
    bool finished = false;
    DumpEnd readEnd;
    CopyWriteOutcome writeOutcome;
    // Sessions last: they go first, before what their jobs use.
    std::unique_ptr<ConnectAttempt> sourceAttempt;
    std::unique_ptr<ConnectAttempt> targetAttempt;
    std::unique_ptr<Connection> targetSession;
    std::unique_ptr<Connection> sourceSession;
};

}  // namespace

wxString DumpEndMessage(const DumpEnd& end, const wxString& where, bool copy)
{
    const double seconds = end.milliseconds * 0.001;
    const DumpOutcome& o = end.outcome;
    if (end.done)
        return wxString::Format("\n%s %d tables, %d views, %d routines, triggers and events, %lld rows (%s) to %s in "
                                "%.1f sec.\n",
                                copy ? "Copied" : "Dumped", o.tables, o.views, o.programs, o.rows,
                                ByteCountText(end.bytes), where, seconds);
    const wxString why = end.stopped ? wxString("stopped") : end.error;
    if (copy)
        return wxString::Format("\nCopy to %s not complete (%s) after %d tables and %lld rows; the tables copied so "
                                "far stay there.\n",
                                where, why, o.tables, o.rows);
    if (end.fileDamaged)
        return wxString::Format("\nDump not written (%s) after %lld rows.\n", why, o.rows);
    return wxString::Format("\nDump not written (%s) after %d tables and %lld rows; %s was left as it was.\n", why,
                            o.tables, o.rows, where);
}

bool StartDump(wxWindow* owner, Connection* source, const DumpOptions& options, const wxString& path,
               ResultNotebook* resultNotebook, wxStatusBar* statusBar, DumpEndHandler onEnd)
{
    auto file = std::make_unique<SafeFileWriter>();
    if (!file->Open(path)) {
        wxMessageBox(wxString::Format("The file %s cannot be written: %s.", path, file->Error()), "Dump to SQL File",
                     wxOK | wxICON_ERROR | wxCENTRE);
        return false;
    }
    auto shared = std::make_shared<RunShared>();
    shared->options = options;
    shared->file = std::make_unique<FileDumpSink>(std::move(file));
    auto* window = new DumpRunWindow(owner, source, nullptr, std::string(), shared, path, resultNotebook, statusBar, std::move(onEnd));
    window->Show();
    return true;
}

bool StartCopy(wxWindow* owner, Connection* source, const DumpOptions& options, Connection* target,
               const std::string& targetDatabase, const wxString& targetName, ResultNotebook* resultNotebook,
               wxStatusBar* statusBar, DumpEndHandler onEnd)
{
    if (target->Params().settings.readOnly) {
        wxMessageBox(wxString::Format("%s is a read-only connection: nothing can be copied to it.", targetName),
                     "Copy to Connection", wxOK | wxICON_EXCLAMATION | wxCENTRE);
        return false;
    }
    auto shared = std::make_shared<RunShared>();
    shared->options = options;
    auto* window = new DumpRunWindow(owner, source, target, targetDatabase, shared,
                                     targetName + " (" + wxString::FromUTF8(targetDatabase) + ")", resultNotebook,
                                     statusBar, std::move(onEnd));
    window->Show();
    return true;
}
