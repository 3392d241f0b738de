// Row chunks, streamed batches and the connection's worker, against the real server.
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <mysql.h>

#include "db/connect_server.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "db/row_chunk.h"
#include "db/spill_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/case_name.h"
#include "tests/support/test_server.h"

namespace {

TEST(RowChunk, CellsKeepTheirWholeBytesAcrossLengthTags)
{
    // Lengths around each tag size, NULL, and zero bytes inside a value.
    const std::vector<std::size_t> lengths = {0, 1, 250, 251, 252, 65535, 65536, 300000};
    std::vector<std::string> values;
    for (std::size_t length : lengths) {
        std::string value(length, 'x');
        // Every seventh byte is replaced, starting with a zero at index 0, so each value that is
        // not empty begins with a zero byte. Code that stopped at the first zero would read them
        // all as empty.
        for (std::size_t i = 0; i < length; i += 7)
            value[i] = static_cast<char>(i % 256);
        values.push_back(value);
    }
    // One column more than there are values, for the NULL at the end of the row.
    const int cols = static_cast<int>(values.size()) + 1;
    std::vector<const char*> row;
    std::vector<unsigned long> rowLengths;
    for (const std::string& value : values) {
        row.push_back(value.data());
        rowLengths.push_back(static_cast<unsigned long>(value.size()));
    }
    // NULL is told by the null pointer, not by the length: the first value also has length 0 but a
    // valid pointer.
    row.push_back(nullptr);
    rowLengths.push_back(0);

    // One row holds 431825 bytes of values, so three take about 1.3 million and fit well within
    // the 4194304 given here.
    RowChunk chunk(cols, 4 << 20);
    for (int r = 0; r < 3; ++r)
        ASSERT_TRUE(chunk.AddRow(row.data(), rowLengths.data()));
    // Filling ends here; the cells are read only from the sealed chunk.
    chunk.Seal();
    ASSERT_EQ(chunk.Rows(), 3);
    for (int r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < values.size(); ++c) {
            SCOPED_TRACE(lengths[c]);
            const CellBytes cell = chunk.Cell(r, static_cast<int>(c));
            ASSERT_FALSE(cell.IsNull());
            ASSERT_EQ(cell.size, values[c].size());
            EXPECT_EQ(std::memcmp(cell.data, values[c].data(), cell.size), 0);
            // A zero byte follows each value without being counted in its size, so text cells can
            // also be used as C strings.
            EXPECT_EQ(cell.data[cell.size], '\0');
        }
        EXPECT_TRUE(chunk.Cell(r, cols - 1).IsNull());
    }
    // A row that does not fit is refused whole.
    RowChunk small(cols, 100);
    EXPECT_FALSE(small.AddRow(row.data(), rowLengths.data()));
    // No part of the refused row may stay behind, as the caller has to add the same row to another
    // chunk.
    EXPECT_EQ(small.Rows(), 0);
}

// Keeps what a streamed batch reports, in order.
class Recorder : public BatchReceiver {
public:
    // Opens a new store for each row set. It has to come before the set's chunks, which go to the
    // last store in the list.
    void RowSetBegins(std::vector<std::string> columnNames) override
    {
        events.push_back("begin");
        stores.push_back(std::make_shared<CellStore>(std::move(columnNames)));
    }
    void RowsArrive(std::shared_ptr<const RowChunk> chunk) override
    {
        // Chunks are counted apart from the events because their number depends on how the rows
        // are cut up, while the events can be compared exactly.
        ++chunks;
        stores.back()->Append(std::move(chunk));
    }
    void RowSetEnds(long long rows) override { events.push_back("end " + std::to_string(rows)); }
    void Status(ResultNode* node) override
    {
        // The receiver owns the node, so it is freed when this function returns, after its fields
        // have been read.
        NodePtr owned(node);
        events.push_back(node->kind == ResultError ? "error " + std::to_string(node->errorNo) : "ok");
    }

    std::vector<std::string> events;
    std::vector<std::shared_ptr<CellStore>> stores;
    int chunks = 0;
};

class StreamTest : public testing::Test {
protected:
    void SetUp() override
    {
        handle = ConnectTestHandle(TestServerParams().db);
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override
    {
        // The budget belongs to the process, not to the connection. Setting 0 brings the default
        // back, so a small budget from one test does not reach the next.
        SetResultMemoryBudget(0);
        CloseHandle(handle);
    }
    MYSQL* handle = nullptr;
};

TEST_F(StreamTest, BigRowSetArrivesInChunksWithEveryValueInPlace)
{
    Recorder recorder;
    // The value follows from seq alone, so it can be worked out again below: 35 gives NULL because
    // the test for 5 comes first, 7 gives an empty string, and 8 gives eight times the letter I.
    const StreamSummary summary = StreamBatch(
        handle,
        "select seq, if(seq % 5 = 0, null, if(seq % 7 = 0, '', repeat(char(65 + seq % 26), seq % 300))) as v "
        "from seq_1_to_60000; select 'done'",
        recorder);
    EXPECT_EQ(summary.rowSets, 2);
    EXPECT_EQ(summary.errorNo, 0);
    ASSERT_EQ(recorder.events, (std::vector<std::string>{"begin", "end 60000", "begin", "end 1"}));
    // More than one chunk must arrive, or the test would not cross any chunk border.
    EXPECT_GT(recorder.chunks, 3);
    const CellStore& store = *recorder.stores[0];
    ASSERT_EQ(store.Rows(), 60000);
    EXPECT_EQ(std::string(store.At(0)), "seq");
    EXPECT_EQ(std::string(store.At(1)), "v");
    for (int seq = 1; seq <= 60000; ++seq) {
        // Slots 0 and 1 hold the column names, so with two columns row seq begins at seq * 2: the
        // first row uses slots 2 and 3.
        const std::size_t slot = static_cast<std::size_t>(seq) * 2;
        ASSERT_EQ(std::string(store.At(slot)), std::to_string(seq));
        const CellBytes value = store.Bytes(slot + 1);
        if (seq % 5 == 0) {
            ASSERT_TRUE(value.IsNull()) << seq;
        } else if (seq % 7 == 0) {
            ASSERT_FALSE(value.IsNull()) << seq;
            ASSERT_EQ(value.size, 0u) << seq;
        } else {
            ASSERT_EQ(std::string(value.data, value.size),
                      std::string(static_cast<std::size_t>(seq % 300), static_cast<char>('A' + seq % 26)))
                << seq;
        }
    }
}

TEST_F(StreamTest, ValuesKeepNonAsciiLongAndZeroBytes)
{
    // Makes the server send text as UTF-8, the encoding of the literals compared below.
    ExecSql(handle, "set names utf8mb4");
    Recorder recorder;
    StreamBatch(handle, "select '张伟 Zoë', concat('a', char(0), 'b'), repeat('z', 100000), 'tab\there'", recorder);
    ASSERT_EQ(recorder.stores.size(), 1u);
    const CellStore& store = *recorder.stores[0];
    ASSERT_EQ(store.Rows(), 1);
    // Four columns put the names in slots 0 to 3 and the only row in slots 4 to 7.
    EXPECT_EQ(std::string(store.At(4)), "张伟 Zoë");
    const CellBytes zero = store.Bytes(5);
    EXPECT_EQ(std::string(zero.data, zero.size), std::string("a\0b", 3));
    EXPECT_EQ(store.Bytes(6).size, 100000u);
    EXPECT_EQ(std::string(store.At(7)), "tab\there");
}

// Every cell of two stores, byte for byte.
void ExpectSameCells(const CellStore& kept, const CellStore& spilled)
{
    ASSERT_EQ(kept.Rows(), spilled.Rows());
    ASSERT_EQ(kept.Cols(), spilled.Cols());
    // Starts at slot 0, so the column names are compared as well as the rows.
    for (std::size_t slot = 0; slot < kept.SlotCount(); ++slot) {
        const CellBytes a = kept.Bytes(slot);
        const CellBytes b = spilled.Bytes(slot);
        // Checked apart from the size, because NULL and an empty value both have no bytes.
        ASSERT_EQ(a.IsNull(), b.IsNull()) << slot;
        ASSERT_EQ(a.size, b.size) << slot;
        // (memcmp takes no null pointer, even for no bytes.)
        if (!b.IsNull()) {
            ASSERT_EQ(std::memcmp(a.data, b.data, a.size), 0) << slot;
            ASSERT_EQ(b.data[b.size], '\0') << slot;
        }
    }
}

TEST_F(StreamTest, RowsPastTheBudgetAreReadBackFromTheSpillFileAsTheyWere)
{
    ExecSql(handle, "set names utf8mb4");
    // NULL, empty, non-ASCII, binary with zero bytes, long (past both short length tags).
    const std::string sql =
        "select seq, if(seq % 7 = 0, null, if(seq % 5 = 0, '', concat('\xe5\xbc\xa0 Zo\xc3\xab ', seq))), "
        "unhex(concat('00', hex(seq), 'FF5C27')), if(seq % 1000 = 1, repeat('L', 70000 + seq), repeat('s', seq % 300)) "
        "from seq_1_to_20000";
    // This first run, before the small budget is set, is the reference for the second.
    Recorder inMemory;
    StreamBatch(handle, sql, inMemory);
    TempDir folder;
    SetSpillFolder(folder.path);
    // Far below the size of the result, so only the first rows fit in memory and the rest must go
    // to the file.
    SetResultMemoryBudget(100000);
    Recorder spilled;
    const StreamSummary summary = StreamBatch(handle, sql, spilled);
    SetSpillFolder("");
    EXPECT_FALSE(summary.outOfMemory);
    EXPECT_FALSE(summary.diskFull);
    // The 20 long values alone come to 1590020 bytes, so well over a million remain once the
    // budget of 100000 is used up.
    EXPECT_GT(summary.spilledBytes, 1000000u);
    ASSERT_EQ(inMemory.stores.size(), 1u);
    ASSERT_EQ(spilled.stores.size(), 1u);
    ExpectSameCells(*inMemory.stores[0], *spilled.stores[0]);
    // The first chunks stay in memory, the rest read the file; the file has no name.
    const auto& chunks = spilled.stores[0]->Chunks();
    EXPECT_FALSE(chunks.front()->Mapped());
    EXPECT_TRUE(chunks.back()->Mapped());
    EXPECT_TRUE(FolderIsEmpty(folder.path));
    // A chunk read from the file takes no more rows.
    const char* values[] = {"x", "x", "x", "x"};
    const unsigned long lengths[] = {1, 1, 1, 1};
    // The store hands out its chunks as const, hence the cast. The row is tiny, so it is refused
    // for where the chunk lies, not for its size.
    EXPECT_FALSE(const_cast<RowChunk&>(*chunks.back()).AddRow(values, lengths));
}

// The budget bounds all that the rows in memory hold, where each row starts
// included: a row of one NULL holds a byte of values and four of its start.
TEST_F(StreamTest, TheBudgetBoundsWhatTheRowsInMemoryHold)
{
    TempDir folder;
    SetSpillFolder(folder.path);
    const std::size_t budget = 1000000;
    SetResultMemoryBudget(budget);
    Recorder recorder;
    const StreamSummary summary = StreamBatch(handle, "select null from seq_1_to_2000000", recorder);
    SetSpillFolder("");
    ASSERT_EQ(recorder.stores.size(), 1u);
    EXPECT_EQ(recorder.stores[0]->Rows(), 2000000);
    EXPECT_GT(summary.spilledBytes, 0u);
    std::size_t held = 0;
    for (const auto& chunk : recorder.stores[0]->Chunks())
        if (!chunk->Mapped())
            held += chunk->Bytes() + static_cast<std::size_t>(chunk->Rows()) * sizeof(std::uint32_t);
    EXPECT_LE(held, budget);
    EXPECT_GT(held, budget / 2);
}

TEST_F(StreamTest, AFullSpillDiskKeepsTheRowsReadAndTheConnectionUsable)
{
    TempDir folder;
    SetSpillFolder(folder.path);
    SetResultMemoryBudget(200000);
    Recorder recorder;
    StreamSummary summary;
    {
        // The rows hold 5000000 bytes, but the file may grow only to 1048576, so writing fails
        // partway. The block ends the limit as soon as the batch is done, before other files are
        // written.
        FileSizeLimit limit(1 << 20);
        summary = StreamBatch(handle, "select repeat('m', 100) from seq_1_to_50000; select 'after'", recorder);
    }
    SetSpillFolder("");
    EXPECT_TRUE(summary.diskFull);
    EXPECT_FALSE(summary.outOfMemory);
    // EFBIG is what a write past the process's file size limit returns, so the reported reason is
    // that of the failed write itself.
    EXPECT_EQ(summary.diskError, std::strerror(EFBIG));
    EXPECT_EQ(summary.spillFolder, folder.path);
    // Despite its name this count is also filled in when the disk is full. It lies between the two
    // bounds because some rows were kept and the rest dropped.
    EXPECT_GT(summary.rowsBeforeOutOfMemory, 0);
    EXPECT_LT(summary.rowsBeforeOutOfMemory, 50000);
    ASSERT_FALSE(recorder.stores.empty());
    EXPECT_EQ(recorder.stores[0]->Rows(), summary.rowsBeforeOutOfMemory);
    // Every remaining result was read and dropped: the next statement runs.
    EXPECT_EQ(QueryValue(handle, "select 41 + 1"), "42");
}

// Also keeps the warnings of each statement, where they come in the order.
class WarningRecorder : public Recorder {
public:
    bool WantsWarnings() const override { return true; }
    void Warnings(StatementWarnings warnings) override
    {
        std::string event = "warnings " + std::to_string(warnings.count);
        if (!warnings.readable)
            event += " unread";
        else if (!warnings.listed.empty())
            event += " listed " + std::to_string(warnings.listed.size()) + ": " + warnings.listed[0].level + " " +
                     std::to_string(warnings.listed[0].code) + " " + warnings.listed[0].message;
        events.push_back(event);
    }
};

struct WarningCase {
    const char* title;
    const char* sql;
    std::vector<std::string> events;
    int lateError;
};

class StreamWarningsTest : public StreamTest, public testing::WithParamInterface<WarningCase> {};

TEST_P(StreamWarningsTest, FollowTheResultThatLeftThem)
{
    const WarningCase& c = GetParam();
    ExecSql(handle, "set session sql_mode = ''; create temporary table w (c varchar(3))");
    WarningRecorder recorder;
    const StreamSummary summary = StreamBatch(handle, c.sql, recorder);
    EXPECT_EQ(recorder.events, c.events);
    EXPECT_EQ(summary.lateErrorNo, c.lateError);
    // The handle is ready for the next text, its state that of the last result.
    EXPECT_EQ(QueryValue(handle, "select 7"), "7");
}

const std::string truncated = "Warning 1265 Data truncated for column 'c' at row 1";

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamWarningsTest,
    testing::Values(
        WarningCase{"insert of a value too long", "insert into w values ('abcdef')",
                    {"ok", "warnings 1 listed 1: " + truncated}, 0},
        WarningCase{"row set", "select cast('x' as int) as n",
                    {"begin", "end 1", "warnings 1 listed 1: Warning 1292 Truncated incorrect INTEGER value: 'x'"}, 0},
        WarningCase{"note", "drop temporary table if exists nothing_here",
                    {"ok", "warnings 1 listed 1: Note 1051 Unknown table 'orrery_demo.nothing_here'"}, 0},
        WarningCase{"none", "insert into w values ('abc'); select 1", {"ok", "begin", "end 1"}, 0},
        // The server has run the next statement before the first's warnings
        // can be asked for.
        WarningCase{"several statements", "insert into w values ('abcdef'); select 1; insert into w values ('xyzxyz')",
                    {"ok", "warnings 1 unread", "begin", "end 1", "ok", "warnings 1 listed 1: " + truncated}, 0},
        WarningCase{"thousands: the first 64 and the count",
                    "insert into w select concat('long', seq) from seq_1_to_1000",
                    {"ok", "warnings 1000 listed 64: " + truncated}, 0},
        WarningCase{"more than a result's count can hold",
                    "insert into w select concat('long', seq) from seq_1_to_70000",
                    {"ok", "warnings 70000 listed 64: " + truncated}, 0},
        WarningCase{"an error has none of its own", "insert into w values ('abcdef'); select * from nothing_here",
                    {"ok", "warnings 1 unread"}, 1146}),
    CaseTitleName<WarningCase>);

TEST_F(StreamTest, WarningsAreNotAskedForUnlessWanted)
{
    ExecSql(handle, "set session sql_mode = ''; create temporary table w (c varchar(3))");
    const std::string asked =
        "select variable_value from information_schema.session_status where variable_name = 'COM_SHOW_WARNINGS'";
    const std::string before = QueryValue(handle, asked);
    Recorder recorder;
    StreamBatch(handle, "insert into w values ('abcdef')", recorder);
    EXPECT_EQ(mysql_warning_count(handle), 1u);
    EXPECT_EQ(QueryValue(handle, asked), before);
    WarningRecorder wants;
    StreamBatch(handle, "insert into w values ('abcdef')", wants);
    EXPECT_NE(QueryValue(handle, asked), before);
}

TEST(ResultMemoryBudget, DefaultIsTheSmallerOf256MbAndAnEighthOfMemoryOrTheSetting)
{
    // The text is a number of megabytes: 64 becomes 67108864 bytes.
    EXPECT_EQ(BudgetFromText("64"), std::size_t{64} << 20);
    // The whole text must be a positive number that fits. "12x" is not read as 12, and the last
    // one is too large for 64 bits. The result 0 means that there is no usable setting.
    for (const char* wrong : {"", "0", "-5", "12x", "x", "99999999999999999999"})
        EXPECT_EQ(BudgetFromText(wrong), 0u) << wrong;
    EXPECT_EQ(BudgetFromText(nullptr), 0u);
    SetResultMemoryBudget(0);
    const std::size_t budget = ResultMemoryBudget();
    EXPECT_LE(budget, std::size_t{256} << 20);
    EXPECT_GT(budget, 0u);
}

// Runs a batch as a job on the connection's thread and hands back its events.
std::future<std::vector<std::string>> PostBatch(Connection& connection, const std::string& sql)
{
    // Shared with the job because this function returns before the job has to run; the promise
    // must live until the result is set. The SQL text is copied into the job for the same reason.
    auto promise = std::make_shared<std::promise<std::vector<std::string>>>();
    connection.Post([promise, sql](MYSQL* handle) {
        // Lives only within the job, so the rows are dropped on the connection's thread and just
        // the events are handed over.
        Recorder recorder;
        StreamBatch(handle, sql, recorder);
        promise->set_value(recorder.events);
    });
    return promise->get_future();
}

TEST(Connection, JobsRunInOrderOffTheCallersThread)
{
    Connection connection(ConnectTestHandle(TestServerParams().db));
    std::vector<int> order;
    std::thread::id jobThread;
    for (int i = 0; i < 5; ++i)
        connection.Post([&order, &jobThread, i](MYSQL*) {
            order.push_back(i);
            jobThread = std::this_thread::get_id();
        });
    // Needed before order and jobThread are read: they have no lock, and the other thread writes
    // them until the last job is done.
    ASSERT_TRUE(connection.WaitIdle(10000));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_NE(jobThread, std::this_thread::get_id());
}

struct StopCase {
    const char* name;
    const char* sql;
    // Left empty when the number of events cannot be known beforehand; then just the final error
    // is checked.
    std::vector<std::string> events;  // what the stopped batch reports
};

TEST(Connection, StopInterruptsTheRunAndTheConnectionAnswersAfter)
{
    // Error 1317 is the server's "query interrupted". In the second case the first result is
    // complete and the third statement leaves no event, since the batch ends at the error. The
    // streaming case would give 10000000 rows, far more than can arrive before the stop.
    const StopCase cases[] = {
        {"sleeping", "select sleep(30)", {"begin", "end 0", "error 1317"}},
        {"second of three", "select 1; select sleep(30); select 2", {"begin", "end 1", "begin", "end 0", "error 1317"}},
        {"streaming", "select a.seq, b.seq from seq_1_to_100000 a, seq_1_to_100 b", {}},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection(ConnectTestHandle(TestServerParams().db));
        connection.SetBusy(true);
        auto events = PostBatch(connection, c.sql);
        // Let the statement reach the server before stopping it.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto stopped = std::chrono::steady_clock::now();
        // The callback is for a stop that could not be carried out, so any call to it fails the
        // test.
        connection.Stop([](const std::string& error) { ADD_FAILURE() << error; });
        ASSERT_EQ(events.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        const auto took = std::chrono::steady_clock::now() - stopped;
        // Well below the 30 seconds of the sleep, so the run was interrupted and did not simply
        // finish.
        EXPECT_LT(took, std::chrono::seconds(10));
        const std::vector<std::string> got = events.get();
        if (!c.events.empty()) {
            EXPECT_EQ(got, c.events);
        } else {
            // At least a begin, an end and the error: a stopped row set is still closed before the
            // error is reported.
            ASSERT_GE(got.size(), 3u);
            EXPECT_EQ(got.back(), "error 1317");
        }
        // The request stays visible after the batch has ended, and it must not stop the next batch
        // posted below.
        EXPECT_TRUE(connection.StopRequested());
        ASSERT_TRUE(connection.WaitIdle(10000));
        auto after = PostBatch(connection, "select 1");
        ASSERT_EQ(after.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(after.get(), (std::vector<std::string>{"begin", "end 1"}));
    }
}

TEST(Connection, LostConnectionEndsTheStreamWithTheClientError)
{
    Connection connection(ConnectTestHandle(TestServerParams().db));
    auto events = PostBatch(connection, "select a.seq, b.seq from seq_1_to_100000 a, seq_1_to_100 b");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Sent over another session, because this one is busy streaming and could not take the
    // statement.
    ExecAdminSql("kill connection " + std::to_string(connection.ServerThreadId()));
    ASSERT_EQ(events.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const std::vector<std::string> got = events.get();
    ASSERT_GE(got.size(), 2u);
    const std::string last = got.back();
    // Which error appears depends on the moment the loss is noticed: 2013 is a connection lost
    // during a query, 2006 a server that has gone away, and 1927 MariaDB's notice that the
    // connection was killed.
    EXPECT_TRUE(last == "error 2013" || last == "error 1927" || last == "error 2006") << last;
}

TEST(Connection, EndingAConnectionMidRunStopsItAndClosesTheSession)
{
    const auto started = std::chrono::steady_clock::now();
    // Kept outside the block, since the connection is gone when the server is asked about its
    // session.
    unsigned long id = 0;
    {
        Connection connection(ConnectTestHandle(TestServerParams().db));
        id = connection.ServerThreadId();
        // Longer than the 20 seconds allowed below, so a destructor that waited for the statement
        // to finish would fail the test.
        connection.Post([](MYSQL* handle) { BatchPtr batch(RunBatch(handle, "select sleep(60)")); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    MYSQL* admin = ConnectTestHandle();
    ASSERT_NE(admin, nullptr);
    // The session is gone from the server (it may take a moment to be reaped).
    std::string count = "1";
    // The count starts as "1" so that the loop is entered. It asks up to 50 times with 100 ms
    // between, about 5 seconds in all, and stops as soon as the session is gone.
    for (int i = 0; i < 50 && count != "0"; ++i) {
        count = QueryValue(admin, "select count(*) from information_schema.processlist where id = " +
                                      std::to_string(id));
        if (count != "0")
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(count, "0");
    CloseHandle(admin);
}

}  // namespace
