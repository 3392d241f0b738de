#include <gtest/gtest.h>

#include "db/connect_server.h"
#include "db/query_batch.h"
#include "tests/support/test_server.h"

TEST(RunBatch, TwoSelectsGiveTwoRowSets)
{
    MYSQL* handle = ConnectTestHandle();
    ASSERT_NE(handle, nullptr);
    BatchPtr batch(RunBatch(handle, "select 1 as a; select 'x' as b"));
    EXPECT_EQ(batch->count, 2);
    CloseHandle(handle);
}
