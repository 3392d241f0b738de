#pragma once

#include <string>

#include "db/mysql_fwd.h"
#include "designer/table_design.h"

// What the server accepted for a change tried on an empty copy of the table
// (CREATE TABLE ... LIKE, in the table's database, dropped afterwards): the
// real table is never altered. The server refuses an ALTER whose ALGORITHM
// and LOCK it cannot honour before it does any work, so the first form it
// takes tells how it would make the change on the real table. What it
// cannot tell: whether the table's rows fit the change (the copy is empty),
// and anything about foreign keys, which a copy made with LIKE does not have
// (their changes are left out of the check).
struct OnlineCheck {
    // "INSTANT", "INPLACE NONE", "INPLACE SHARED", or "" when only a copy of
    // the table can make the change.
    std::string accepted;
    long long rows = 0;          // the table's rows, counted when it must be copied
    bool foreignKeysLeftOut = false;
    std::string error;           // the check itself failed (no copy could be made...)
};

// Runs the check on the handle (the connection's thread).
OnlineCheck CheckOnEmptyCopy(MYSQL* handle, const TableDesign& before, const TableDesign& after,
                             const LiteralStyle& style);
