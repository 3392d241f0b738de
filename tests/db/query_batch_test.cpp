/*
 * Tests RunBatch, which sends a text of one or more statements and returns a chain of result
 * nodes, and the helpers that read a server version. A node is a row set, a status or an error,
 * and the values of a row set lie in one flat run of slots with the column names first. After a
 * batch the handle must be ready for the next one, even when a statement failed.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "db/connect_server.h"
#include "db/query_batch.h"
#include "tests/support/test_server.h"

namespace {

// Each test gets its own connection and a temporary table t, which other sessions cannot see and
// which goes away with the connection, so TearDown has nothing to drop.
class BatchTest : public testing::Test {
protected:
    void SetUp() override
    {
        handle = ConnectTestHandle(TestServerParams().db);
        ASSERT_NE(handle, nullptr);
        ExecSql(handle, "create temporary table t (id int primary key, v varchar(20))");
    }
    void TearDown() override { CloseHandle(handle); }

    // Gives NULL a visible text, since a std::string must not be built from a null pointer.
    std::string Text(const ResultNode* node, std::size_t slot)
    {
        const char* cell = node->Cell(slot);
        return cell ? cell : "<NULL>";
    }

    MYSQL* handle = nullptr;
};

TEST_F(BatchTest, SeveralRowSetsAreChainedInOrderWithColumnNamesFirst)
{
    BatchPtr batch(RunBatch(handle, "select 1 as one; select 'x' as b, 2 as c union select 'y', 3"));
    ASSERT_EQ(batch->count, 2);
    const ResultNode* first = batch->head;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, ResultRowSet);
    EXPECT_EQ(first->rows, 1);
    EXPECT_EQ(first->cols, 1);
    EXPECT_EQ(first->affected, 1);
    EXPECT_EQ(Text(first, 0), "one");
    EXPECT_EQ(Text(first, 1), "1");
    const ResultNode* second = first->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rows, 2);
    EXPECT_EQ(second->cols, 2);
    EXPECT_EQ(Text(second, 0), "b");
    EXPECT_EQ(Text(second, 1), "c");
    // Slots count through the names and then row by row: with 2 columns, slot 4 is 2 * 2 + 0, the
    // first value of the second row.
    EXPECT_EQ(Text(second, 4), "y");
    EXPECT_EQ(Text(second, 5), "3");
    EXPECT_EQ(second->next, nullptr);
}

TEST_F(BatchTest, StatementsWithoutRowsGiveStatusNodes)
{
    ExecSql(handle, "insert into t values (1,'a'),(2,'b'),(3,'c')");
    BatchPtr batch(RunBatch(handle, "update t set v = 'z'; insert into t values (4,'d'),(5,'e')"));
    ASSERT_EQ(batch->count, 2);
    const ResultNode* update = batch->head;
    EXPECT_EQ(update->kind, ResultStatus);
    EXPECT_EQ(update->errorNo, 0);
    // An UPDATE comes with an info line ("Rows matched: ...") from MariaDB;
    // either it or the affected count is there, never both.
    if (update->text) {
        EXPECT_EQ(update->affected, 0);
    } else {
        EXPECT_EQ(update->affected, 3);
    }
    const ResultNode* insert = update->next;
    ASSERT_TRUE(insert->text.has_value());
    EXPECT_NE(insert->text->find("Records: 2"), std::string::npos);
    EXPECT_EQ(insert->affected, 0);

    BatchPtr del(RunBatch(handle, "delete from t where id > 3"));
    EXPECT_EQ(del->head->kind, ResultStatus);
    EXPECT_FALSE(del->head->text.has_value());
    // A plain DELETE brings no info line, so the count itself is given: rows 4 and 5.
    EXPECT_EQ(del->head->affected, 2);
}

TEST_F(BatchTest, ErrorsOfFirstAndLaterStatements)
{
    struct Case {
        const char* sql;
        int count;
        int firstKind;
        int firstError;
        int lateError;  // left in the handle after the batch (a later statement's)
    };
    // Text without any statement gives error 1065, the server's empty query error. In the last
    // case the server stops at the failing second statement, so select 3 never runs. That error
    // gets no node, the count stays 1, and it can be read only from the handle.
    const Case cases[] = {
        {"", 1, ResultError, 1065, 0},
        {"   ", 1, ResultError, 1065, 0},
        {";", 1, ResultError, 1065, 0},
        {"select * from no_such_table", 1, ResultError, 1146, 0},
        {"select 1; select * from no_such_table; select 3", 1, ResultRowSet, 0, 1146},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        BatchPtr batch(RunBatch(handle, c.sql));
        EXPECT_EQ(batch->count, c.count);
        ASSERT_NE(batch->head, nullptr);
        EXPECT_EQ(batch->head->kind, c.firstKind);
        EXPECT_EQ(batch->head->errorNo, c.firstError);
        if (c.firstKind == ResultError) {
            EXPECT_TRUE(batch->head->text && !batch->head->text->empty());
        }
        // Reads the error state of the handle, so it has to come before the next batch, which
        // would replace it. After a first statement's error it reads 0, because the head node
        // already carries that error.
        NodePtr late(MakeStatusNode(handle, nullptr));
        EXPECT_EQ(late->errorNo, c.lateError);
        // The handle stays usable: every result was drained.
        BatchPtr next(RunBatch(handle, "select 42"));
        EXPECT_EQ(next->head->kind, ResultRowSet);
        EXPECT_EQ(Text(next->head, 1), "42");
    }
}

TEST_F(BatchTest, NullIsDistinctFromEmptyAndTextKeepsItsBytes)
{
    BatchPtr batch(RunBatch(handle, "select null as n, '' as e, '张伟 Zoë\ttab\nline' as u"));
    const ResultNode* node = batch->head;
    ASSERT_EQ(node->kind, ResultRowSet);
    // With 3 columns the names fill slots 0 to 2, so the values start at slot 3. NULL is a null
    // pointer, while empty text is a pointer to an empty string.
    EXPECT_EQ(node->Cell(3), nullptr);
    ASSERT_NE(node->Cell(4), nullptr);
    EXPECT_STREQ(node->Cell(4), "");
    EXPECT_STREQ(node->Cell(5), "张伟 Zoë\ttab\nline");
}

TEST_F(BatchTest, EmptyRowSetHasColumnNamesOnly)
{
    BatchPtr batch(RunBatch(handle, "select id, v from t where 1 = 0"));
    const ResultNode* node = batch->head;
    EXPECT_EQ(node->kind, ResultRowSet);
    EXPECT_EQ(node->rows, 0);
    EXPECT_EQ(node->cols, 2);
    EXPECT_EQ(Text(node, 1), "v");
}

TEST_F(BatchTest, LargeRowSetIsCopiedWhole)
{
    BatchPtr batch(RunBatch(handle,
        "select seq, repeat('x', seq % 50), if(seq % 7 = 0, null, seq) from seq_1_to_5000"));
    const ResultNode* node = batch->head;
    ASSERT_EQ(node->rows, 5000);
    // Samples every 499th row from 1 to 4991. Among them, row 500 has empty text (500 % 50 is 0),
    // and rows 1498 and 4991 are multiples of 7 and so NULL in the last column.
    for (int r = 1; r <= node->rows; r += 499) {
        EXPECT_EQ(Text(node, r * 3), std::to_string(r));
        EXPECT_EQ(Text(node, r * 3 + 1), std::string(r % 50, 'x'));
        EXPECT_EQ(Text(node, r * 3 + 2), r % 7 == 0 ? "<NULL>" : std::to_string(r));
    }
}

TEST_F(BatchTest, LostConnectionGivesClientErrors)
{
    MYSQL* other = ConnectTestHandle();
    ASSERT_NE(other, nullptr);
    const std::string id = QueryValue(handle, "select connection_id()");
    ExecSql(other, "kill " + id);
    CloseHandle(other);

    BatchPtr first(RunBatch(handle, "select 1"));
    EXPECT_EQ(first->head->kind, ResultError);
    // Which of the two errors comes first depends on when the client notices the closed
    // connection: 2006 while sending, 2013 while waiting for the answer.
    EXPECT_TRUE(first->head->errorNo == 2013 || first->head->errorNo == 2006)
        << first->head->errorNo;
    BatchPtr second(RunBatch(handle, "select 1"));
    // The second batch fails as well, which shows that RunBatch does not reconnect by itself.
    EXPECT_EQ(second->head->errorNo, 2006);
}

TEST(ServerVersion, StopsAtTheSecondPoint)
{
    struct Case {
        const char* text;
        double version;
    };
    // Only the part before the second point counts: 5.0.67 gives 5.0, and the suffix after 10.11
    // is ignored. Text that does not start with a number gives 0.0, as does a null pointer.
    const Case cases[] = {
        {"5.0.67", 5.0}, {"4.1.22", 4.1}, {"5.1.73-log", 5.1}, {"10.11.6-MariaDB-0+deb12u1", 10.11},
        {"4.0.27", 4.0}, {"8.0.36", 8.0}, {"", 0.0}, {"garbage", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ServerVersionFromText(c.text), c.version) << c.text;
    EXPECT_DOUBLE_EQ(ServerVersionFromText(nullptr), 0.0);
}

TEST(ServerVersion, OfTheTestServerIsAboveFive)
{
    MYSQL* handle = ConnectTestHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_GT(ServerVersion(handle), 5.0);
    CloseHandle(handle);
}

}  // namespace
