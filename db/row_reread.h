#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/edit_apply.h"
#include "db/mysql_fwd.h"
#include "db/row_edit_statements.h"

// A row an Apply touched, to be read again by its key once the changes are
// in: what the server stored (defaults, triggers, ON UPDATE columns) is then
// shown without reading every row again.
struct RowToReread {
    EditKind kind = EditKind::Update;
    int row = -1;        // the grid's row
    int statement = -1;  // the Apply statement that touched it
    // The row's values in result order; only the key columns count. For an
    // UPDATE the key as it is now (a changed key by its new values), for an
    // INSERT the key as sent.
    std::vector<CellValue> values;
    // A key column whose value the server generated (AUTO_INCREMENT): taken
    // from the INSERT's id. -1 for none.
    int generatedColumn = -1;
    // An UPDATE that left the key as it was read: its key's bytes are the
    // server's own, so it can be read with others and found among them.
    bool keyAsRead = false;
};

// What an Apply re-reads. `complete` is false when some inserted row cannot
// be found by key (its key neither sent nor generated): the caller then reads
// everything again instead.
struct RereadPlan {
    EditTarget target;
    std::vector<RowToReread> rows;
    bool complete = true;
};

struct RereadOutcome {
    bool read = false;  // every statement answered
    // Per row of the plan, in its order: the row's values, or nothing when no
    // row has that key (now).
    std::vector<std::optional<std::vector<CellValue>>> rows;
    std::vector<std::string> sent;
    int errorNo = 0;
    std::string error;
};

// Reads the rows of the plan on the connection's thread: rows whose key is
// as read many to a statement, the others one each, many statements to a
// round trip. insertIds: the Apply's, per statement. Only the table's
// columns are read: a result's expression columns come back NULL.
RereadOutcome RereadRows(MYSQL* handle, const RereadPlan& plan, const std::vector<unsigned long long>& insertIds,
                         const LiteralStyle& style);
