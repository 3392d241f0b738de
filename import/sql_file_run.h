#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "db/mysql_fwd.h"
#include "history/history_entry.h"

class Connection;
class ResultNotebook;
class wxMBConv;
class wxStatusBar;

enum class SqlFileErrorPolicy { StopAtFirst, GoOn };

struct SqlFileOptions {
    std::string path;
    SqlFileErrorPolicy policy = SqlFileErrorPolicy::StopAtFirst;
    // Set when the file's bytes are to be converted (from a file encoding
    // that is not UTF-8) into `serverConv`'s; null: the bytes are sent as
    // they are.
    std::shared_ptr<const wxMBConv> fileConv;
    std::shared_ptr<const wxMBConv> serverConv;
    // With fileConv: the server's name of the file's character set, which
    // the file is split in (SqlFileCharset). Without, the bytes are split as
    // the session reads them, in its character set.
    std::string fileCharset;
};

// The server's name of a character set the file dialog offers ("GBK" is
// gbk); "" for one whose characters never end in an ASCII byte that could be
// read as a quote or a backslash, which any name splits the same.
std::string SqlFileCharset(const wxString& encoding);

struct SqlFileError {
    long long line = 0;
    int errorNo = 0;  // 0: a fault the program found in the file, not the server's
    std::string text;
};

// Read by the window's thread while the run goes on.
struct SqlFileProgress {
    std::atomic<long long> bytesRead{0};
    std::atomic<long long> statements{0};
    long long fileSize = 0;
};

struct SqlFileSummary {
    long long statements = 0;  // statements sent
    long long rows = 0;        // rows of result sets, counted
    long long affected = 0;
    long long bytesRead = 0;
    std::vector<SqlFileError> errors;  // the first ones, in file order
    long long errorCount = 0;
    bool stopped = false;
    std::string readError;  // the file could not be read
    // The first error's text with its statement's password literals
    // replaced, for the history.
    std::string firstErrorRedacted;
};

// The most errors a summary lists one by one.
constexpr std::size_t sqlFileListedErrors = 1000;

// Runs the file statement by statement on the handle (on the connection's
// thread), reading it in pieces: memory holds one statement, whatever the
// file's size. Ends after the first failing statement unless the policy says
// go on; ends before the next statement once stopRequested() holds, also
// while a statement is still being read (a named pipe that waits for its
// writer included). A statement longer than the server's max_allowed_packet
// is not sent (the server would drop the connection): it is an error of the
// file, as is an incomplete DELIMITER command.
SqlFileSummary RunSqlFile(MYSQL* handle, const SqlFileOptions& options, SqlFileProgress& progress,
                          const std::function<bool()>& stopRequested);

// The Message page's report of a run: the counts, then one line per error
// with its file line.
std::vector<wxString> SqlFileSummaryLines(const SqlFileSummary& summary, const wxString& path);
// The history's entry for a run of the file: one entry, not one per
// statement (a dump would push everything else out), its text a comment
// naming the file and the statements run; the first error, if any.
// `started` holds the connection and the start time.
HistoryEntry SqlFileHistoryEntry(HistoryEntry started, const SqlFileSummary& summary, const wxString& path);
// Status field 4 during the run.
wxString SqlFileProgressText(long long bytesRead, long long fileSize, long long statements);

// The first line (from 1) holding bytes that are not UTF-8; 0 when the whole
// file is UTF-8 (or is no regular file, such as a named pipe, which only the
// run may read), -1 when it cannot be read, utf8CheckStopped when
// stopRequested() held before the end.
constexpr long long utf8CheckStopped = -2;
long long FirstNonUtf8Line(const std::string& path, const std::function<bool()>& stopRequested = {});

// Starts the run on the connection: the connection is busy until it ends,
// Stop ends it, status field 4 shows the progress, and the Message page gets
// the report; onEnd follows on the window's thread. False when the connection
// is busy (the user is told).
bool StartSqlFileRun(Connection* connection, SqlFileOptions options, ResultNotebook* resultNotebook,
                     wxStatusBar* statusBar, std::function<void(const SqlFileSummary&)> onEnd = {});
