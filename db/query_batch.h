#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "db/column_facts.h"
#include "db/mysql_fwd.h"
#include "db/row_chunk.h"

// The cells of one row set: (rows + 1) x cols slots, row-major, row 0 holding
// the column names. The rows are a list of immutable chunks; a row set that
// is still arriving grows by whole chunks, appended on the thread that reads
// the store. A run's pages and grid tables share one store.
class CellStore {
public:
    explicit CellStore(std::vector<std::string> columnNames);

    int Rows() const { return rows; }
    int Cols() const { return cols; }
    std::size_t SlotCount() const { return static_cast<std::size_t>(rows + 1) * cols; }

    // The NUL-terminated bytes of a slot, or null for an SQL NULL.
    const char* At(std::size_t slot) const { return Bytes(slot).data; }
    // The bytes of a slot with their whole length (a value may hold zero bytes).
    CellBytes Bytes(std::size_t slot) const;

    void Append(std::shared_ptr<const RowChunk> chunk);
    const std::vector<std::shared_ptr<const RowChunk>>& Chunks() const { return chunks; }

private:
    std::vector<std::string> names;
    int cols;
    int rows = 0;
    std::vector<std::shared_ptr<const RowChunk>> chunks;
    std::vector<int> chunkFirstRow;
};

enum ResultKind { ResultRowSet = 0, ResultStatus = 1, ResultError = 2 };

// One result of a batch.
struct ResultNode {
    std::shared_ptr<const CellStore> cells;  // row sets only
    int rows = 0;
    int cols = 0;
    int kind = ResultRowSet;
    int errorNo = 0;
    long long affected = 0;
    std::optional<std::string> text;  // error text (kind 2) or info text (kind 1)
    ResultNode* next = nullptr;

    // The bytes of a slot (row 0 = column names), null for an SQL NULL.
    const char* Cell(std::size_t slot) const { return cells ? cells->At(slot) : nullptr; }
};

// The results of one SQL text.
struct QueryBatch {
    ResultNode* head = nullptr;
    int count = 0;
};

// Sends one SQL text and collects every result.
QueryBatch* RunBatch(MYSQL* handle, const char* sql);

// What the server said of one statement beyond its result: SHOW WARNINGS.
struct StatementWarning {
    std::string level;  // "Note", "Warning" or "Error"
    unsigned int code = 0;
    std::string message;
};
struct StatementWarnings {
    unsigned int count = 0;                // as the server counted them
    std::vector<StatementWarning> listed;  // the first warningsListed of them
    // False for a statement followed by another of the same text: nothing can
    // be sent while its results are pending, and by then the server has run
    // the next statement, whose messages would answer instead.
    bool readable = true;
    std::string readError;  // why SHOW WARNINGS failed, when it did
};
constexpr int warningsListed = 64;

// The warnings of the statement whose result was just read: the count comes
// with the result (nothing is asked when it is 0); the messages are asked for
// only when no further result of the text is pending.
StatementWarnings ReadWarnings(MYSQL* handle);

// What a streamed batch reports, on the thread that runs it, in order: for a
// row set RowSetBegins, RowsArrive for each chunk, RowSetEnds; for any other
// result Status with its node (OK or error). A row set that failed while its
// rows arrived (interrupted, connection lost) ends and is followed by a
// Status with the error.
class BatchReceiver {
public:
    virtual ~BatchReceiver() = default;
    // Before RowSetBegins: what the server says of each column, and how the
    // session that read the row set reads literals at that point (a SET NAMES
    // earlier in the same text counts).
    virtual void RowSetColumns(ColumnFactsList, LiteralStyle) {}
    // A receiver that writes rows out and drops them keeps nothing: its rows
    // count against no budget and never go to a spill file.
    virtual bool KeepsRows() const { return true; }
    virtual void RowSetBegins(std::vector<std::string> columnNames) = 0;
    virtual void RowsArrive(std::shared_ptr<const RowChunk> chunk) = 0;
    virtual void RowSetEnds(long long rows) = 0;
    virtual void Status(ResultNode* node) = 0;  // the receiver owns the node
    // A receiver that shows warnings gets, right after the row set's end or
    // the status of a statement that left any, what they were.
    virtual bool WantsWarnings() const { return false; }
    virtual void Warnings(StatementWarnings) {}
};

// Sends one SQL text and streams its results to the receiver: rows are read
// from the server as they come (nothing stored in the client library) into
// chunks that are handed on whole. Once the rows kept take
// ResultMemoryBudget() bytes, further chunks go to a spill file (SpillFile)
// and are handed on reading it. When no more rows can be kept (the spill
// file cannot be made or written, or memory runs out), reading stops: the
// rest of the row set is read and dropped, and the row set ends with
// outOfMemory or diskFull set (the rows read stay valid). Returns the number
// of row sets.
struct StreamSummary {
    int rowSets = 0;
    int errorNo = 0;             // the last error result's number, 0 when none
    bool outOfMemory = false;
    bool diskFull = false;
    long long rowsBeforeOutOfMemory = 0;  // the rows kept when either stopped them
    std::string diskError;       // why the spill file failed
    std::string spillFolder;     // where it was
    unsigned long long spilledBytes = 0;
    // A statement after the first that failed gave no result of its own:
    // its error was left in the handle after the last result.
    int lateErrorNo = 0;
    std::string lateErrorText;
};
StreamSummary StreamBatch(MYSQL* handle, const std::string& sql, BatchReceiver& receiver);

// The first row set of a text as a run streams it (the later ones read and
// dropped): its rows, its columns' facts, and the first error's text ("" when
// none). For the program's own reads that want the rows whole.
struct StreamedRowSet {
    std::shared_ptr<CellStore> store;  // null when the text gave no row set
    ColumnFactsList columns;
    std::string error;
};
StreamedRowSet StreamFirstRowSet(MYSQL* handle, const std::string& sql);

// The most bytes of rows a batch keeps in memory before the rest go to a
// spill file: 256 MB or an eighth of the machine's memory, whichever is
// smaller, unless the environment variable ORRERY_RESULT_MEMORY gives a
// number of megabytes; tests set a small budget (0 goes back to the default).
std::size_t ResultMemoryBudget();
void SetResultMemoryBudget(std::size_t bytes);
// The budget an ORRERY_RESULT_MEMORY value gives; 0 when it is no whole
// number of megabytes above 0.
std::size_t BudgetFromText(const char* megabytes);
ResultNode* MakeStatusNode(MYSQL* handle, ResultNode* node);
void FreeNode(ResultNode* node);
void FreeBatch(QueryBatch* batch);

struct BatchDeleter {
    void operator()(QueryBatch* batch) const { FreeBatch(batch); }
};
using BatchPtr = std::unique_ptr<QueryBatch, BatchDeleter>;

struct NodeDeleter {
    void operator()(ResultNode* node) const { FreeNode(node); }
};
using NodePtr = std::unique_ptr<ResultNode, NodeDeleter>;

// atof of the server version string: "5.0.67" gives 5.0, "4.1.22" gives 4.1.
double ServerVersion(MYSQL* handle);
double ServerVersionFromText(const char* versionText);

// The last error's text, or the info text, or "", through ActiveConv.
wxString StatusText(MYSQL* handle);
