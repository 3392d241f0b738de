#pragma once

#include <string>
#include <vector>

#include "db/mysql_fwd.h"

// What the server expects an UPDATE or DELETE to touch, from its EXPLAIN.
struct RowEstimate {
    struct Table {
        std::string name;  // as EXPLAIN names it (an alias where the statement gives one)
        long long rows = 0;
    };
    std::vector<Table> tables;  // the statement's own tables, not its subqueries'
    // EXPLAIN failed: the server's error, "Error N: text".
    std::string error;
};

// Runs EXPLAIN of the statement (its bytes as the session reads them), on
// the thread that owns the handle.
RowEstimate EstimateRows(MYSQL* handle, const std::string& statement);
