#pragma once

// What the run history holds after the edit tests' two Applies: one that
// committed `name` = 'kept' on a row of `table`, then one refused because
// its row ('lost') no longer existed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history_store.h"

inline void ExpectKeptThenRefusedApply(const std::string& path, const std::string& table)
{
    HistoryStore store;
    ASSERT_TRUE(store.OpenForReading(path)) << store.Error();
    const std::vector<HistoryEntry> entries = store.Search("UPDATE", HistoryFilter(), 10);
    ASSERT_EQ(entries.size(), 2u);
    // The newest first: the refused one.
    EXPECT_NE(entries[0].sql.find("SET `name` = 'lost'"), std::string::npos) << entries[0].sql;
    EXPECT_NE(entries[0].sql.find("ROLLBACK"), std::string::npos) << entries[0].sql;
    EXPECT_EQ(entries[0].error, "no longer exists");
    EXPECT_EQ(entries[1].sql.substr(0, 19), "START TRANSACTION;\n");
    EXPECT_NE(entries[1].sql.find("UPDATE `orrery_demo`.`" + table + "` SET `name` = 'kept'"), std::string::npos)
        << entries[1].sql;
    EXPECT_NE(entries[1].sql.find("COMMIT;"), std::string::npos);
    EXPECT_EQ(entries[1].error, "");
}
