#include "import/sql_file_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

#include <wx/statusbr.h>
#include <wx/strconv.h>
#include <wx/textctrl.h>

#include "db/active_conv.h"
#include "db/column_facts.h"
#include "db/connection.h"
#include "db/counted_statement.h"
#include "db/query_batch.h"
#include "history/history_connection.h"
#include "history/history_recorder.h"
#include "history/password_redaction.h"
#include "import/sql_file_splitter.h"
#include "results/read_only_gate.h"
#include "results/result_notebook.h"
#include "ui/connection_busy.h"
#include "ui/status_fields.h"

namespace {

constexpr std::size_t readBytes = 1 << 20;
constexpr int progressMilliseconds = 250;

constexpr int pollMilliseconds = 100;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    explicit operator bool() const { return fd >= 0; }
    int get() const { return fd; }

private:
    int fd;
};

// The length of the UTF-8 sequence led by byte c, 0 for a byte that leads none.
int SequenceLength(unsigned char c)
{
    if (c < 0x80)
        return 1;
    // C0 and C1 could only lead overlong forms of ASCII, so they end up at 0, as do the
    // continuation bytes 80 to BF.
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
    // Every byte after the first must be 10xxxxxx. The ISO-8859-1 bytes E9 0A 41 are taken as a
    // three-byte sequence and fail at 0A, since 0A & C0 is 0.
    for (int k = 1; k < n; ++k)
        if ((s[k] & 0xC0) != 0x80)
            return false;
    // E0 followed by less than A0 is overlong, and ED followed by more than 9F is a surrogate.
    // Two-byte forms need no such test because SequenceLength() starts them at C2.
    if (n == 3 && ((s[0] == 0xE0 && s[1] < 0xA0) || (s[0] == 0xED && s[1] > 0x9F)))
        return false;
    if (n == 4 && ((s[0] == 0xF0 && s[1] < 0x90) || (s[0] == 0xF4 && s[1] > 0x8F)))
        return false;
    return true;
}

// "Line N: Error E: text"; a fault the program found itself has no number.
wxString ErrorLine(const SqlFileError& error, const std::string& text)
{
    if (error.errorNo == 0)
        return wxString::Format("Line %lld: ", error.line) + wxString::FromUTF8(text);
    return wxString::Format("Line %lld: Error %d: ", error.line, error.errorNo) + FromServerBytes(text.c_str());
}

std::string Converted(const std::string& bytes, const SqlFileOptions& options)
{
    // Conversion needs both ends: with either converter null the statement goes out byte for byte.
    if (!options.fileConv || !options.serverConv)
        return bytes;
    const wxString text(bytes.data(), *options.fileConv, bytes.size());
    const wxScopedCharBuffer out = text.mb_str(*options.serverConv);
    return std::string(out.data(), out.length());
}

}  // namespace

std::string SqlFileCharset(const wxString& encoding)
{
    struct Name {
        const char* encoding;
        const char* charset;
    };
    static const Name names[] = {
        {"GBK", "gbk"}, {"Big5", "big5"}, {"Shift_JIS", "sjis"}, {"EUC-KR", "euckr"}, {"UTF-8", "utf8mb4"},
    };
    for (const Name& name : names)
        if (encoding.CmpNoCase(name.encoding) == 0)
            return name.charset;
    return std::string();
}

long long FirstNonUtf8Line(const std::string& path, const std::function<bool()>& stopRequested)
{
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0)
        return -1;
    // A pipe can be read once only: by the run.
    if (!S_ISREG(facts.st_mode))
        return 0;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return -1;
    std::vector<unsigned char> buffer(readBytes + 4);
    std::size_t kept = 0;  // an unfinished sequence from the last piece
    long long line = 1;
    for (;;) {
        if (stopRequested && stopRequested())
            return utf8CheckStopped;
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

namespace {

std::string TooLong(long long line, long long maxPacket)
{
    return "The statement from line " + std::to_string(line) + " is longer than the server's max_allowed_packet (" +
           std::to_string(maxPacket) + " bytes): it was not sent.";
}

// The longest packet the server takes; 0 when it does not say.
long long ServerMaxPacket(MYSQL* handle)
{
    BatchPtr batch(RunBatch(handle, "select @@max_allowed_packet"));
    const ResultNode* node = batch ? batch->head : nullptr;
    if (!node || node->kind != ResultRowSet || node->rows < 1 || node->cols < 1)
        return 0;
    const char* cell = node->Cell(static_cast<std::size_t>(node->cols));
    return cell ? std::atoll(cell) : 0;
}

}  // namespace

SqlFileSummary RunSqlFile(MYSQL* handle, const SqlFileOptions& options, SqlFileProgress& progress,
                          const std::function<bool()>& stopRequested)
{
    SqlFileSummary summary;
    // Not blocking: a named pipe is read as its writer goes on, and a stop
    // is seen while it waits.
    FileDescriptor file(::open(options.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        summary.readError = std::strerror(errno);
        return summary;
    }
    const long long maxPacket = ServerMaxPacket(handle);
    // The bytes are split in the character set they are in: the file's when
    // they are converted, else the session's, which reads them as they are
    // (and follows the file's SET NAMES).
    const std::string charset = options.fileConv ? options.fileCharset : SessionLiteralStyle(handle).charset;
    SqlFileSplitter splitter(charset.empty() ? std::string("latin1") : charset, !options.fileConv);
    std::vector<SqlFileStatement> ready;
    std::vector<char> buffer(readBytes);
    bool done = false;
    auto fail = [&](const SqlFileStatement& statement, int errorNo, const std::string& text) {
        if (summary.errorCount == 0)
            summary.firstErrorRedacted = RedactPasswordsAbout(text, statement.text);
        ++summary.errorCount;
        if (summary.errors.size() < sqlFileListedErrors)
            summary.errors.push_back({statement.line, errorNo, text});
        if (options.policy == SqlFileErrorPolicy::StopAtFirst)
            done = true;
    };
    auto runReady = [&] {
        for (SqlFileStatement& statement : ready) {
            if (stopRequested()) {
                summary.stopped = true;
                done = true;
                break;
            }
            if (!statement.problem.empty()) {
                fail(statement, 0, statement.problem);
                if (done)
                    break;
                continue;
            }
            const std::string sql = Converted(statement.text, options);
            // The server drops the connection on a longer packet (the
            // statement and its command byte).
            if (maxPacket > 0 && static_cast<long long>(sql.size()) + 1 > maxPacket) {
                fail(statement, 0, TooLong(statement.line, maxPacket));
                if (done)
                    break;
                continue;
            }
            const CountedOutcome outcome = RunCountedStatement(handle, sql);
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
                fail(statement, outcome.errorNo, outcome.errorText);
                if (done)
                    break;
            }
        }
        ready.clear();
    };
    while (!done) {
        // Between pieces, also while a long statement is still being read.
        if (stopRequested()) {
            summary.stopped = true;
            break;
        }
        pollfd waitFor{file.get(), POLLIN, 0};
        const int polled = ::poll(&waitFor, 1, pollMilliseconds);
        if (polled == 0 || (polled < 0 && errno == EINTR))
            continue;
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0) {
            if (got < 0)
                summary.readError = "the file could not be read";
            else
                splitter.Finish(ready);
            runReady();
            break;
        }
        summary.bytesRead += static_cast<long long>(got);
        progress.bytesRead = summary.bytesRead;
        splitter.Feed(buffer.data(), static_cast<std::size_t>(got), ready);
        runReady();
        // A statement already too long, its bytes sent as they are: the
        // run ends here, without reading the rest of it (a never-closed
        // quote would make that the rest of the file).
        if (!done && maxPacket > 0 && !options.fileConv && options.policy == SqlFileErrorPolicy::StopAtFirst &&
            static_cast<long long>(splitter.UnfinishedStatementBytes()) + 1 > maxPacket) {
            SqlFileStatement unfinished;
            unfinished.line = splitter.UnfinishedStatementLine();
            fail(unfinished, 0, TooLong(unfinished.line, maxPacket));
        }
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
        lines.push_back(ErrorLine(error, error.text));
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
        entry.error = ErrorLine(first, summary.firstErrorRedacted).utf8_string();
        if (summary.errorCount > 1)
            entry.error += " (" + std::to_string(summary.errorCount) + " errors)";
    } else if (!summary.readError.empty()) {
        entry.error = "The file could not be read: " + summary.readError;
    } else if (summary.stopped) {
        entry.error = "Stopped";
    }
    return entry;
}

// 1572864 bytes of 3145728 with 12 statements give "1.5/3.0 MB, 12 stmts".
wxString SqlFileProgressText(long long bytesRead, long long fileSize, long long statements)
{
    const double mb = 1024.0 * 1024.0;
    return wxString::Format("%.1f/%.1f MB, %lld stmts", bytesRead / mb, fileSize / mb, statements);
}

bool StartSqlFileRun(Connection* connection, SqlFileOptions options, ResultNotebook* resultNotebook,
                     wxStatusBar* statusBar, std::function<void(const SqlFileSummary&)> onEnd)
{
    if (!connection || RefusedOnReadOnly(connection, "Run SQL File"))
        return false;
    if (!ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return false;
    }
    auto progress = std::make_shared<SqlFileProgress>();
    struct stat facts {};
    if (::stat(options.path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode))
        progress->fileSize = static_cast<long long>(facts.st_size);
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
