// Row chunks, streamed batches and the connection's worker, against the real server.
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/connect_server.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "db/row_chunk.h"
#include "tests/support/test_server.h"

namespace {

TEST(RowChunk, CellsKeepTheirWholeBytesAcrossLengthTags)
{
    // Lengths around each tag size, NULL, and zero bytes inside a value.
    const std::vector<std::size_t> lengths = {0, 1, 250, 251, 252, 65535, 65536, 300000};
    std::vector<std::string> values;
    for (std::size_t length : lengths) {
        std::string value(length, 'x');
        for (std::size_t i = 0; i < length; i += 7)
            value[i] = static_cast<char>(i % 256);
        values.push_back(value);
    }
    const int cols = static_cast<int>(values.size()) + 1;
    std::vector<const char*> row;
    std::vector<unsigned long> rowLengths;
    for (const std::string& value : values) {
        row.push_back(value.data());
        rowLengths.push_back(static_cast<unsigned long>(value.size()));
    }
    row.push_back(nullptr);
    rowLengths.push_back(0);

    RowChunk chunk(cols, 4 << 20);
    for (int r = 0; r < 3; ++r)
        ASSERT_TRUE(chunk.AddRow(row.data(), rowLengths.data()));
    chunk.Seal();
    ASSERT_EQ(chunk.Rows(), 3);
    for (int r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < values.size(); ++c) {
            SCOPED_TRACE(lengths[c]);
            const CellBytes cell = chunk.Cell(r, static_cast<int>(c));
            ASSERT_FALSE(cell.IsNull());
            ASSERT_EQ(cell.size, values[c].size());
            EXPECT_EQ(std::memcmp(cell.data, values[c].data(), cell.size), 0);
            EXPECT_EQ(cell.data[cell.size], '\0');
        }
        EXPECT_TRUE(chunk.Cell(r, cols - 1).IsNull());
    }
    // A row that does not fit is refused whole.
    RowChunk small(cols, 100);
    EXPECT_FALSE(small.AddRow(row.data(), rowLengths.data()));
    EXPECT_EQ(small.Rows(), 0);
}

// Keeps what a streamed batch reports, in order.
class Recorder : public BatchReceiver {
public:
    void RowSetBegins(std::vector<std::string> columnNames) override
    {
        events.push_back("begin");
        stores.push_back(std::make_shared<CellStore>(std::move(columnNames)));
    }
    void RowsArrive(std::shared_ptr<const RowChunk> chunk) override
    {
        ++chunks;
        stores.back()->Append(std::move(chunk));
    }
    void RowSetEnds(long long rows) override { events.push_back("end " + std::to_string(rows)); }
    void Status(ResultNode* node) override
    {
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
        SetResultMemoryBudget(0);
        CloseHandle(handle);
    }
    MYSQL* handle = nullptr;
};

TEST_F(StreamTest, BigRowSetArrivesInChunksWithEveryValueInPlace)
{
    Recorder recorder;
    const StreamSummary summary = StreamBatch(
        handle,
        "select seq, if(seq % 5 = 0, null, if(seq % 7 = 0, '', repeat(char(65 + seq % 26), seq % 300))) as v "
        "from seq_1_to_60000; select 'done'",
        recorder);
    EXPECT_EQ(summary.rowSets, 2);
    EXPECT_EQ(summary.errorNo, 0);
    ASSERT_EQ(recorder.events, (std::vector<std::string>{"begin", "end 60000", "begin", "end 1"}));
    EXPECT_GT(recorder.chunks, 3);
    const CellStore& store = *recorder.stores[0];
    ASSERT_EQ(store.Rows(), 60000);
    EXPECT_EQ(std::string(store.At(0)), "seq");
    EXPECT_EQ(std::string(store.At(1)), "v");
    for (int seq = 1; seq <= 60000; ++seq) {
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
    ExecSql(handle, "set names utf8mb4");
    Recorder recorder;
    StreamBatch(handle, "select '张伟 Zoë', concat('a', char(0), 'b'), repeat('z', 100000), 'tab\there'", recorder);
    ASSERT_EQ(recorder.stores.size(), 1u);
    const CellStore& store = *recorder.stores[0];
    ASSERT_EQ(store.Rows(), 1);
    EXPECT_EQ(std::string(store.At(4)), "张伟 Zoë");
    const CellBytes zero = store.Bytes(5);
    EXPECT_EQ(std::string(zero.data, zero.size), std::string("a\0b", 3));
    EXPECT_EQ(store.Bytes(6).size, 100000u);
    EXPECT_EQ(std::string(store.At(7)), "tab\there");
}

TEST_F(StreamTest, RunningOutOfMemoryKeepsTheRowsReadAndTheConnectionUsable)
{
    SetResultMemoryBudget(200000);
    Recorder recorder;
    const StreamSummary summary =
        StreamBatch(handle, "select repeat('m', 100) from seq_1_to_50000; select 'after'", recorder);
    EXPECT_TRUE(summary.outOfMemory);
    EXPECT_GT(summary.rowsBeforeOutOfMemory, 0);
    EXPECT_LT(summary.rowsBeforeOutOfMemory, 50000);
    ASSERT_FALSE(recorder.stores.empty());
    EXPECT_EQ(recorder.stores[0]->Rows(), summary.rowsBeforeOutOfMemory);
    // Every remaining result was read and dropped: the next statement runs.
    EXPECT_EQ(QueryValue(handle, "select 41 + 1"), "42");
}

// Runs a batch as a job on the connection's thread and hands back its events.
std::future<std::vector<std::string>> PostBatch(Connection& connection, const std::string& sql)
{
    auto promise = std::make_shared<std::promise<std::vector<std::string>>>();
    connection.Post([promise, sql](MYSQL* handle) {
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
    ASSERT_TRUE(connection.WaitIdle(10000));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_NE(jobThread, std::this_thread::get_id());
}

struct StopCase {
    const char* name;
    const char* sql;
    std::vector<std::string> events;  // what the stopped batch reports
};

TEST(Connection, StopInterruptsTheRunAndTheConnectionAnswersAfter)
{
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
        connection.Stop([](const std::string& error) { ADD_FAILURE() << error; });
        ASSERT_EQ(events.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        const auto took = std::chrono::steady_clock::now() - stopped;
        EXPECT_LT(took, std::chrono::seconds(10));
        const std::vector<std::string> got = events.get();
        if (!c.events.empty()) {
            EXPECT_EQ(got, c.events);
        } else {
            ASSERT_GE(got.size(), 3u);
            EXPECT_EQ(got.back(), "error 1317");
        }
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
    ExecAdminSql("kill connection " + std::to_string(connection.ServerThreadId()));
    ASSERT_EQ(events.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const std::vector<std::string> got = events.get();
    ASSERT_GE(got.size(), 2u);
    const std::string last = got.back();
    EXPECT_TRUE(last == "error 2013" || last == "error 1927" || last == "error 2006") << last;
}

TEST(Connection, EndingAConnectionMidRunStopsItAndClosesTheSession)
{
    const auto started = std::chrono::steady_clock::now();
    unsigned long id = 0;
    {
        Connection connection(ConnectTestHandle(TestServerParams().db));
        id = connection.ServerThreadId();
        connection.Post([](MYSQL* handle) { BatchPtr batch(RunBatch(handle, "select sleep(60)")); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    MYSQL* admin = ConnectTestHandle();
    ASSERT_NE(admin, nullptr);
    // The session is gone from the server (it may take a moment to be reaped).
    std::string count = "1";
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
