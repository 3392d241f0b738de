#pragma once

#include <string>
#include <vector>

#include "db/mysql_fwd.h"
#include "db/row_edit_statements.h"

// One statement of an Apply and what it stands for.
enum class EditKind { Update, Delete, Insert };
struct EditStatement {
    EditKind kind = EditKind::Update;
    std::string sql;
    // Update and Delete: finds the row by its original key, to tell a row
    // that is gone from one that was changed.
    std::string existsCheck;
    int row = -1;  // the grid's row
};

// How an Apply ended.
struct ApplyOutcome {
    bool applied = false;          // every statement touched one row, and the changes are kept
    bool userTransaction = false;  // ran inside a transaction the user opened: nothing committed
    bool styleChanged = false;     // the connection reads literals differently now: nothing sent
    LiteralStyle style;            // as the connection reads them now
    int failed = -1;               // the statement that failed, -1 for none (or the commit)
    int errorNo = 0;               // the server's (or the client's) error, 0 for none
    std::string reason;            // why, in the server's bytes for its errors
    bool connectionLost = false;
    std::vector<std::string> sent;  // every statement sent, in order
    // Per statement: the AUTO_INCREMENT value an INSERT stored, 0 for none.
    std::vector<unsigned long long> insertIds;
};

// The texts of the reasons an Apply gives for a statement that did not touch
// exactly one row.
extern const char* const reasonChanged;  // "changed by someone else since it was read"
extern const char* const reasonGone;     // "no longer exists"

// How the connection reads string literals now, and whether a transaction is
// open on it (@@in_transaction). False when the server did not answer.
bool ReadLiteralStyle(MYSQL* handle, LiteralStyle* style, bool* inTransaction);

// Sends the statements in one transaction on the connection's own thread.
// Each must touch exactly one row (rows matched, not rows changed, for an
// UPDATE); otherwise, or on any error, everything is rolled back and the
// outcome names the statement and the reason. A transaction the user opened
// is kept open: the statements run inside it, behind a savepoint that a
// failure rolls back to, and nothing is committed. Statements built for
// another literal style than the connection's now are not sent.
ApplyOutcome ApplyEdits(MYSQL* handle, const std::vector<EditStatement>& statements, const LiteralStyle& builtWith);
