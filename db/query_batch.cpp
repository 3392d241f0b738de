#include "db/query_batch.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <mysql.h>

#include "db/active_conv.h"
#include "db/spill_file.h"
#include "db/window_thread.h"

CellStore::CellStore(std::vector<std::string> columnNames)
    : names(std::move(columnNames)), cols(static_cast<int>(names.size()))
{
}

CellBytes CellStore::Bytes(std::size_t slot) const
{
    if (cols == 0 || slot >= SlotCount())
        return {};
    const std::size_t row = slot / static_cast<std::size_t>(cols);
    const int col = static_cast<int>(slot % static_cast<std::size_t>(cols));
    if (row == 0)
        return CellBytes{names[static_cast<std::size_t>(col)].c_str(), names[static_cast<std::size_t>(col)].size()};
    // The last chunk whose first row is at or before the row.
    const int dataRow = static_cast<int>(row - 1);
    const auto after = std::upper_bound(chunkFirstRow.begin(), chunkFirstRow.end(), dataRow);
    const std::size_t chunk = static_cast<std::size_t>(after - chunkFirstRow.begin()) - 1;
    return chunks[chunk]->Cell(dataRow - chunkFirstRow[chunk], col);
}

void CellStore::Append(std::shared_ptr<const RowChunk> chunk)
{
    if (!chunk || chunk->Rows() == 0)
        return;
    chunkFirstRow.push_back(rows);
    rows += chunk->Rows();
    chunks.push_back(std::move(chunk));
}

namespace {

std::atomic<std::size_t> resultMemoryBudget{0};

std::size_t DefaultMemoryBudget()
{
    if (const std::size_t set = BudgetFromText(std::getenv("ORRERY_RESULT_MEMORY")))
        return set;
    constexpr std::size_t most = static_cast<std::size_t>(256) << 20;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return most;
    return std::min(most, static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) / 8);
}

// A coarse clock is enough to decide when to hand rows on, and cheap enough to
// read for every row.
long long MonotonicMillis()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Chunks start small so the first rows show at once, and grow to a size at
// which handing them on costs nothing next to reading them.
constexpr std::size_t firstChunkBytes = 64 * 1024;
constexpr std::size_t largestChunkBytes = 4 * 1024 * 1024;
// A receiver that keeps no rows writes each chunk out as it comes: chunks of
// this size cost it nothing more to take, and hold far less meanwhile.
constexpr std::size_t passingChunkBytes = 256 * 1024;
constexpr long long firstChunkMillis = 15;
constexpr long long chunkMillis = 100;

std::vector<std::string> ColumnNames(MYSQL_RES* result, int cols)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(cols));
    MYSQL_FIELD* fields = mysql_fetch_fields(result);
    for (int c = 0; c < cols; ++c)
        names.emplace_back(fields[c].name ? fields[c].name : "");
    return names;
}

// Where the rows of a batch may be kept: memory up to the budget, then the
// spill file, made when first needed.
struct RowRoom {
    bool keeps = true;  // false: rows are handed on and dropped, nothing counts
    std::size_t budgetLeft = 0;
    std::unique_ptr<SpillFile> spill;
    bool spilling = false;
    bool outOfMemory = false;
    bool diskFull = false;
    std::string diskError;
    std::string folder;

    bool Full() const { return outOfMemory || diskFull; }

    // The chunk as it is kept: itself in memory, or read from the spill file.
    std::shared_ptr<const RowChunk> Keep(std::unique_ptr<RowChunk> chunk)
    {
        if (!spilling)
            return std::shared_ptr<const RowChunk>(chunk.release());
        if (!spill) {
            folder = SpillFolder();
            spill = SpillFile::Create(folder, &diskError);
            if (!spill) {
                diskFull = true;
                return nullptr;
            }
        }
        int error = 0;
        std::shared_ptr<const RowChunk> kept = spill->Write(*chunk, &error);
        if (!kept) {
            diskFull = true;
            diskError = std::strerror(error);
            spill.reset();
        }
        return kept;
    }
};

// Reads the rows of an unbuffered result into chunks handed to the receiver.
// Returns the rows kept; once room runs out the rest of the rows are read and
// dropped.
long long StreamRows(MYSQL_RES* result, int cols, BatchReceiver& receiver, RowRoom& room)
{
    long long rows = 0;
    const std::size_t largest = room.keeps ? largestChunkBytes : passingChunkBytes;
    std::size_t nextCapacity = std::min(firstChunkBytes, largest);
    std::unique_ptr<RowChunk> chunk;
    long long chunkStart = 0;
    bool first = true;
    auto handOn = [&] {
        if (chunk && chunk->Rows() > 0) {
            chunk->Seal();
            const int added = chunk->Rows();
            if (std::shared_ptr<const RowChunk> kept = room.Keep(std::move(chunk))) {
                receiver.RowsArrive(std::move(kept));
                rows += added;
                first = false;
            }
        }
        chunk.reset();
    };
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        if (room.Full())
            continue;
        const unsigned long* lengths = mysql_fetch_lengths(result);
        const std::size_t rowBytes = RowChunk::RowBytes(cols, row, lengths);
        // A row held in memory costs its values and where it starts.
        const std::size_t heldBytes = rowBytes + sizeof(std::uint32_t);
        if (room.keeps && !room.spilling && heldBytes > room.budgetLeft) {
            // Rows from here on go to the spill file, the chunk being filled too.
            room.spilling = true;
            nextCapacity = largestChunkBytes;
        }
        try {
            if (!chunk || !chunk->Fits(rowBytes)) {
                handOn();
                if (room.Full())
                    continue;
                chunk = std::make_unique<RowChunk>(cols, std::max(nextCapacity, rowBytes));
                nextCapacity = std::min(nextCapacity * 2, largest);
                chunkStart = MonotonicMillis();
            }
        } catch (const std::bad_alloc&) {
            room.outOfMemory = true;
            continue;
        }
        chunk->AddRow(row, lengths);
        if (room.keeps && !room.spilling)
            room.budgetLeft -= heldBytes;
        if (MonotonicMillis() - chunkStart >= (first ? firstChunkMillis : chunkMillis))
            handOn();
    }
    handOn();
    return rows;
}

// Collects a streamed batch into nodes, for callers that want the whole batch.
class BatchCollector : public BatchReceiver {
public:
    explicit BatchCollector(QueryBatch* batch) : batch(batch) {}

    void RowSetBegins(std::vector<std::string> columnNames) override
    {
        store = std::make_shared<CellStore>(std::move(columnNames));
        auto* node = Chain(new ResultNode);
        node->cols = store->Cols();
        node->kind = ResultRowSet;
        node->cells = store;
    }
    void RowsArrive(std::shared_ptr<const RowChunk> chunk) override { store->Append(std::move(chunk)); }
    void RowSetEnds(long long) override
    {
        last->rows = store->Rows();
        last->affected = last->rows;
        store.reset();
    }
    void Status(ResultNode* node) override { Chain(node); }

private:
    ResultNode* Chain(ResultNode* node)
    {
        node->next = nullptr;
        if (last)
            last->next = node;
        else
            batch->head = node;
        last = node;
        ++batch->count;
        return node;
    }

    QueryBatch* batch;
    ResultNode* last = nullptr;
    std::shared_ptr<CellStore> store;
};

}  // namespace

std::size_t ResultMemoryBudget()
{
    std::size_t budget = resultMemoryBudget;
    if (budget == 0) {
        budget = DefaultMemoryBudget();
        resultMemoryBudget = budget;
    }
    return budget;
}

void SetResultMemoryBudget(std::size_t bytes)
{
    resultMemoryBudget = bytes;
}

std::size_t BudgetFromText(const char* megabytes)
{
    if (!megabytes || *megabytes < '0' || *megabytes > '9')
        return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(megabytes, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0 || value > (static_cast<std::size_t>(-1) >> 20))
        return 0;
    return static_cast<std::size_t>(value) << 20;
}

StreamSummary StreamBatch(MYSQL* handle, const std::string& sql, BatchReceiver& receiver)
{
    CheckNotWindowThread("StreamBatch");
    StreamSummary summary;
    RowRoom room;
    room.keeps = receiver.KeepsRows();
    room.budgetLeft = ResultMemoryBudget();
    const bool wantsWarnings = receiver.WantsWarnings();
    bool warningsAsked = false;
    // The result of the query is not examined: a failure shows up as the
    // first result's error.
    mysql_real_query(handle, sql.data(), sql.size());
    for (;;) {
        MYSQL_RES* result = mysql_use_result(handle);
        if (result && room.Full()) {
            // After running out of memory the remaining results are read and dropped.
            mysql_free_result(result);
        } else if (result) {
            const int cols = static_cast<int>(mysql_num_fields(result));
            receiver.RowSetColumns(ColumnFactsOf(handle, result), SessionLiteralStyle(handle));
            receiver.RowSetBegins(ColumnNames(result, cols));
            ++summary.rowSets;
            const long long rows = StreamRows(result, cols, receiver, room);
            // Rows end early on an error (the statement interrupted, the
            // connection lost); the error is in the handle until the next call.
            NodePtr failure;
            if (mysql_errno(handle) != 0)
                failure.reset(MakeStatusNode(handle, nullptr));
            mysql_free_result(result);
            receiver.RowSetEnds(rows);
            if (room.Full() && !summary.outOfMemory && !summary.diskFull) {
                summary.outOfMemory = room.outOfMemory;
                summary.diskFull = room.diskFull;
                summary.diskError = room.diskError;
                summary.spillFolder = room.folder;
                summary.rowsBeforeOutOfMemory = rows;
            }
            if (failure) {
                summary.errorNo = failure->errorNo;
                receiver.Status(failure.release());
            } else if (wantsWarnings && mysql_warning_count(handle) > 0) {
                warningsAsked = !mysql_more_results(handle);
                receiver.Warnings(ReadWarnings(handle));
            }
        } else if (!room.Full()) {
            ResultNode* node = MakeStatusNode(handle, nullptr);
            const bool error = node->kind == ResultError;
            if (error)
                summary.errorNo = node->errorNo;
            receiver.Status(node);
            if (!error && wantsWarnings && mysql_warning_count(handle) > 0) {
                warningsAsked = !mysql_more_results(handle);
                receiver.Warnings(ReadWarnings(handle));
            }
        }
        // 0: another result follows; -1: no more; above 0: the next statement
        // failed and its error stays in the handle.
        if (mysql_next_result(handle) != 0)
            break;
    }
    // Warnings are asked for only after the text's last result, so an error
    // left in the handle then is theirs (and was told with them).
    const unsigned int late = warningsAsked ? 0 : mysql_errno(handle);
    if (late != 0) {
        summary.lateErrorNo = static_cast<int>(late);
        summary.lateErrorText = mysql_error(handle);
    }
    if (room.spill)
        summary.spilledBytes = room.spill->Size();
    return summary;
}

QueryBatch* RunBatch(MYSQL* handle, const char* sql)
{
    CheckNotWindowThread("RunBatch");
    auto* batch = new QueryBatch;
    BatchCollector collector(batch);
    StreamBatch(handle, sql ? std::string(sql) : std::string(), collector);
    return batch;
}

StatementWarnings ReadWarnings(MYSQL* handle)
{
    CheckNotWindowThread("ReadWarnings");
    StatementWarnings warnings;
    warnings.count = mysql_warning_count(handle);
    if (warnings.count == 0)
        return warnings;
    // With more results of the text pending nothing can be sent; by the time
    // they are read the server has run the next statement.
    if (mysql_more_results(handle)) {
        warnings.readable = false;
        return warnings;
    }
    const std::string show = "SHOW WARNINGS LIMIT " + std::to_string(warningsListed);
    MYSQL_RES* result = nullptr;
    if (mysql_real_query(handle, show.data(), show.size()) != 0 || !(result = mysql_store_result(handle))) {
        warnings.readError = mysql_error(handle);
        return warnings;
    }
    if (mysql_num_fields(result) >= 3)
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            StatementWarning warning;
            warning.level = row[0] ? row[0] : "";
            warning.code = row[1] ? static_cast<unsigned int>(std::strtoul(row[1], nullptr, 10)) : 0;
            warning.message = row[2] ? row[2] : "";
            warnings.listed.push_back(std::move(warning));
        }
    mysql_free_result(result);
    // The count a result carries stops at 65535; the server's own does not
    // (and asking for it clears nothing).
    if (warnings.count == 0xffff) {
        const char count[] = "SHOW COUNT(*) WARNINGS";
        if (mysql_real_query(handle, count, sizeof count - 1) == 0 && (result = mysql_store_result(handle))) {
            if (MYSQL_ROW row = mysql_fetch_row(result))
                if (row[0])
                    warnings.count = static_cast<unsigned int>(std::strtoul(row[0], nullptr, 10));
            mysql_free_result(result);
        }
    }
    return warnings;
}

ResultNode* MakeStatusNode(MYSQL* handle, ResultNode* node)
{
    CheckNotWindowThread("MakeStatusNode");
    if (!node)
        node = new ResultNode;
    node->text.reset();
    node->next = nullptr;
    node->cells.reset();
    if (unsigned int error = mysql_errno(handle)) {
        node->kind = ResultError;
        node->errorNo = static_cast<int>(error);
        node->text = std::string(mysql_error(handle));
    } else {
        node->kind = ResultStatus;
        if (const char* info = mysql_info(handle))
            node->text = std::string(info);
        else
            node->affected = static_cast<long long>(mysql_affected_rows(handle));
    }
    return node;
}

void FreeNode(ResultNode* node)
{
    delete node;
}

void FreeBatch(QueryBatch* batch)
{
    if (!batch)
        return;
    ResultNode* node = batch->head;
    while (node) {
        ResultNode* next = node->next;
        FreeNode(node);
        node = next;
    }
    delete batch;
}

namespace {

class FirstRowSetKeeper : public BatchReceiver {
public:
    explicit FirstRowSetKeeper(StreamedRowSet& kept) : kept(kept) {}
    void RowSetColumns(ColumnFactsList facts, LiteralStyle) override
    {
        if (!kept.store)
            kept.columns = std::move(facts);
    }
    void RowSetBegins(std::vector<std::string> names) override
    {
        keeping = !kept.store;
        if (keeping)
            kept.store = std::make_shared<CellStore>(std::move(names));
    }
    void RowsArrive(std::shared_ptr<const RowChunk> chunk) override
    {
        if (keeping)
            kept.store->Append(std::move(chunk));
    }
    void RowSetEnds(long long) override { keeping = false; }
    void Status(ResultNode* node) override
    {
        NodePtr owned(node);
        if (node->kind == ResultError && kept.error.empty())
            kept.error = node->text.value_or(std::string("error ") + std::to_string(node->errorNo));
    }

private:
    StreamedRowSet& kept;
    bool keeping = false;
};

}  // namespace

StreamedRowSet StreamFirstRowSet(MYSQL* handle, const std::string& sql)
{
    StreamedRowSet kept;
    FirstRowSetKeeper keeper(kept);
    const StreamSummary summary = StreamBatch(handle, sql, keeper);
    if (kept.error.empty() && summary.lateErrorNo != 0)
        kept.error = summary.lateErrorText;
    return kept;
}

double ServerVersionFromText(const char* versionText)
{
    // atof stops at the second point: "5.0.67" is 5.0.
    return versionText ? std::atof(versionText) : 0.0;
}

double ServerVersion(MYSQL* handle)
{
    CheckNotWindowThread("ServerVersion");
    return ServerVersionFromText(handle->server_version);
}

wxString StatusText(MYSQL* handle)
{
    CheckNotWindowThread("StatusText");
    NodePtr node(MakeStatusNode(handle, nullptr));
    return node->text ? FromServerBytes(node->text->c_str()) : wxString();
}
