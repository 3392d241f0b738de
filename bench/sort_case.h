#pragma once

#include <string>
#include <vector>

#include "db/mysql_fwd.h"

namespace bench {

// Sorting and filtering a result the program holds, as a grid's filter bar
// does it (OrderRows, on the rows as the run streamed them), timed `runs`
// times after one warm-up. kind: "sort-int", "sort-text" (the second column),
// "sort-text-utf8" (the third) or "filter".
// Empty when the rows could not be read.
std::vector<double> TimeRowOrder(MYSQL* handle, const std::string& sql, const std::string& kind, int runs);

}  // namespace bench
