#pragma once

#include <string>

#include "db/mysql_fwd.h"

// What one statement sent for its effect did: rows of its result sets are
// counted and dropped, never kept.
struct CountedOutcome {
    int errorNo = 0;          // the first error, 0 when none
    std::string errorText;
    long long rows = 0;       // rows read from result sets
    long long affected = 0;   // rows changed
    int rowSets = 0;
};

// Sends one SQL text and reads every result it has (a procedure call may
// have several), counting rows instead of storing them. The handle is ready
// for the next statement afterwards, also after an error.
CountedOutcome RunCountedStatement(MYSQL* handle, const std::string& sql);
