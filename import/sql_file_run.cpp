#include "import/sql_file_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <wx/statusbr.h>
#include <wx/strconv.h>
#include <wx/textctrl.h>

#include "app/status_fields.h"
#include "db/active_conv.h"
#include "db/connection.h"
#include "db/connection_busy.h"
#include "db/counted_statement.h"
#include "history/history_connection.h"
#include "history/history_recorder.h"
#include "history/password_redaction.h"
#include "import/sql_file_splitter.h"
#include "results/result_notebook.h"

namespace {

constexpr std::size_t readBytes = 1 << 20;
constexpr int progressMilliseconds = 250;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The length of the UTF-8 sequence led by byte c, 0 for a byte that leads none.
int SequenceLength(unsigned char c)
{
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 0;
}

// Whether bytes [i, i + n) are a well-formed sequence (no overlong form, no
// surrogate, nothing above U+10FFFF).
bool WellFormed(const unsigned char* s, int n)
{
    for (int k = 1; k < n; ++k)
        if ((s[k] & 0xC0) != 0x80)
            return false;
    if (n == 3 && ((s[0] == 0xE0 && s[1] < 0xA0) || (s[0] == 0xED && s[1] > 0x9F)))
        return false;
    if (n == 4 && ((s[0] == 0xF0 && s[1] < 0x90) || (s[0] == 0xF4 && s[1] > 0x8F)))
        return false;
    return true;
}

std::string Converted(const std::string& bytes, const SqlFileOptions& options)
{
    if (!options.fileConv || !options.serverConv)
        return bytes;
    const wxString text(bytes.data(), *options.fileConv, bytes.size());
    const wxScopedCharBuffer out = text.mb_str(*options.serverConv);
    return std::string(out.data(), out.length());
}

}  // namespace

long long FirstNonUtf8Line(const std::string& path)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return -1;
    std::vector<unsigned char> buffer(readBytes + 4);
    std::size_t kept = 0;  // an unfinished sequence from the last piece
    long long line = 1;
    for (;;) {
        const std::size_t got = std::fread(buffer.data() + kept, 1, readBytes, file.get());
        const std::size_t size = kept + got;
        const bool atEnd = got == 0;
        std::size_t i = 0;
        while (i < size) {
            const unsigned char c = buffer[i];
            if (c < 0x80) {
                if (c == '\n')
                    ++line;
                ++i;
                continue;
            }
            const int n = SequenceLength(c);
            if (n == 0)
                return line;
            if (i + static_cast<std::size_t>(n) > size) {
                if (atEnd)
                    return line;
                break;
            }
            if (!WellFormed(&buffer[i], n))
                return line;
            i += static_cast<std::size_t>(n);
        }
        if (atEnd)
            return std::ferror(file.get()) ? -1 : 0;
        kept = size - i;
        std::memmove(buffer.data(), buffer.data() + i, kept);
    }
}

SqlFileSummary RunSqlFile(MYSQL* handle, const SqlFileOptions& options, SqlFileProgress& progress,
                          const std::function<bool()>& stopRequested)
{
    SqlFileSummary summary;
    FilePtr file(std::fopen(options.path.c_str(), "rb"));
    if (!file) {
        summary.readError = std::strerror(errno);
        return summary;
    }
    SqlFileSplitter splitter;
    std::vector<SqlFileStatement> ready;
    std::vector<char> buffer(readBytes);
    bool done = false;
    auto runReady = [&] {
        for (SqlFileStatement& statement : ready) {
            if (stopRequested()) {
                summary.stopped = true;
                done = true;
                break;
            }
            const CountedOutcome outcome = RunCountedStatement(handle, Converted(statement.text, options));
            ++summary.statements;
            progress.statements = summary.statements;
            summary.rows += outcome.rows;
            summary.affected += outcome.affected;
            if (outcome.errorNo != 0) {
                // A stop shows as the interrupted statement's error: it is no
                // error of the file's.
                if (stopRequested()) {
                    summary.stopped = true;
                    done = true;
                    break;
                }
                if (summary.errorCount == 0)
                    summary.firstErrorRedacted = RedactPasswordsAbout(outcome.errorText, statement.text);
                ++summary.errorCount;
                if (summary.errors.size() < sqlFileListedErrors)
                    summary.errors.push_back({statement.line, outcome.errorNo, outcome.errorText});
                if (options.policy == SqlFileErrorPolicy::StopAtFirst) {
                    done = true;
                    break;
                }
            }
        }
        ready.clear();
    };
    while (!done) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got == 0) {
            if (std::ferror(file.get()))
                summary.readError = "the file could not be read";
            else
                splitter.Finish(ready);
            runReady();
            break;
        }
        summary.bytesRead += static_cast<long long>(got);
        progress.bytesRead = summary.bytesRead;
        splitter.Feed(buffer.data(), got, ready);
        runReady();
    }
    if (!summary.stopped && stopRequested())
        summary.stopped = true;
    return summary;
}

std::vector<wxString> SqlFileSummaryLines(const SqlFileSummary& summary, const wxString& path)
{
    std::vector<wxString> lines;
    lines.push_back((summary.stopped ? "Stopped: " : "Finished: ") + path);
    if (!summary.readError.empty())
        lines.push_back("The file could not be read: " + wxString::FromUTF8(summary.readError));
    lines.push_back(wxString::Format("%lld statements run, %lld rows affected, %lld rows in result sets, "
                                     "%lld errors.",
                                     summary.statements, summary.affected, summary.rows, summary.errorCount));
    if (summary.stopped)
        lines.push_back(wxString::Format("Stopped after %lld bytes.", summary.bytesRead));
    for (const SqlFileError& error : summary.errors)
        lines.push_back(wxString::Format("Line %lld: Error %d: ", error.line, error.errorNo) +
                        FromServerBytes(error.text.c_str()));
    if (summary.errorCount > static_cast<long long>(summary.errors.size()))
        lines.push_back(wxString::Format("... and %lld more errors.",
                                         summary.errorCount - static_cast<long long>(summary.errors.size())));
    return lines;
}

HistoryEntry SqlFileHistoryEntry(HistoryEntry started, const SqlFileSummary& summary, const wxString& path)
{
    HistoryEntry entry = std::move(started);
    entry.sql = wxString::Format("-- Run SQL File: %s (%lld statements)", path, summary.statements).utf8_string();
    entry.durationMs = HistoryNowMs() - entry.startedMs;
    entry.rows = summary.affected + summary.rows;
    if (!summary.errors.empty()) {
        const SqlFileError& first = summary.errors.front();
        entry.error = (wxString::Format("Line %lld: Error %d: ", first.line, first.errorNo) +
                       FromServerBytes(summary.firstErrorRedacted.c_str()))
                          .utf8_string();
        if (summary.errorCount > 1)
            entry.error += " (" + std::to_string(summary.errorCount) + " errors)";
    } else if (!summary.readError.empty()) {
        entry.error = "The file could not be read: " + summary.readError;
    } else if (summary.stopped) {
        entry.error = "Stopped";
    }
    return entry;
}

wxString SqlFileProgressText(long long bytesRead, long long fileSize, long long statements)
{
    const double mb = 1024.0 * 1024.0;
    return wxString::Format("%.1f/%.1f MB, %lld stmts", bytesRead / mb, fileSize / mb, statements);
}

bool StartSqlFileRun(Connection* connection, SqlFileOptions options, ResultNotebook* resultNotebook,
                     wxStatusBar* statusBar, std::function<void(const SqlFileSummary&)> onEnd)
{
    if (!connection)
        return false;
    if (!ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return false;
    }
    auto progress = std::make_shared<SqlFileProgress>();
    if (FilePtr file{std::fopen(options.path.c_str(), "rb")}) {
        std::fseek(file.get(), 0, SEEK_END);
        progress->fileSize = std::ftell(file.get());
    }
    const wxString path = wxString::FromUTF8(options.path);
    HistoryEntry history = NewHistoryEntry(*connection, wxString());
    connection->SetBusy(true);
    resultNotebook->ClearMessage();
    resultNotebook->AppendMessage("Running " + path + "\n");
    resultNotebook->ShowPage(ResultPageName::Message);
    connection->StartTicker(progressMilliseconds, [progress, statusBar] {
        ShowStatusTime(statusBar, SqlFileProgressText(progress->bytesRead, progress->fileSize, progress->statements));
    });
    connection->Post([connection, options = std::move(options), progress, resultNotebook, statusBar, path,
                      history = std::move(history), onEnd = std::move(onEnd)](MYSQL* handle) {
        SqlFileSummary summary =
            RunSqlFile(handle, options, *progress, [connection] { return connection->StopRequested(); });
        connection->Deliver([connection, summary = std::move(summary), resultNotebook, statusBar, path, history,
                             onEnd]() mutable {
            RecordHistory(SqlFileHistoryEntry(std::move(history), summary, path));
            connection->StopTicker();
            const std::vector<wxString> lines = SqlFileSummaryLines(summary, path);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                // The errors in red.
                if (i == 0 || !lines[i].StartsWith("Line "))
                    resultNotebook->AppendMessage(lines[i] + "\n");
                else
                    resultNotebook->AppendError(lines[i] + "\n");
            }
            resultNotebook->ShowPage(ResultPageName::Message);
            ShowStatusTime(statusBar, SqlFileProgressText(summary.bytesRead, summary.bytesRead, summary.statements));
            connection->SetBusy(false);
            if (onEnd)
                onEnd(summary);
        });
    });
    return true;
}
