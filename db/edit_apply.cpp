#include "db/edit_apply.h"

#include <errmsg.h>
#include <mysql.h>

#include "db/column_facts.h"
#include "db/window_thread.h"

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be local to this file.
const char* const reasonChanged = "changed by someone else since it was read";
const char* const reasonGone = "no longer exists";

namespace {

constexpr char savepoint[] = "orrery_apply";

// Sends one statement and reads away whatever it returns; false on an error
// (left in the handle). touched: the rows it matched (an UPDATE), changed
// (DELETE, INSERT) or returned (a SELECT).
bool Send(MYSQL* handle, const std::string& sql, ApplyOutcome& outcome, bool update = false,
          long long* touched = nullptr, unsigned long long* insertId = nullptr)
{
    outcome.sent.push_back(sql);
    if (mysql_real_query(handle, sql.data(), sql.size()) != 0)
        return false;
    if (insertId)
        *insertId = mysql_insert_id(handle);
    // Read before the next call resets them.
    const long long affected = static_cast<long long>(mysql_affected_rows(handle));
    const long long matched = update ? RowsMatched(mysql_info(handle), affected) : affected;
    long long count = 0;
    bool rowSet = false;
    for (;;) {
        if (MYSQL_RES* result = mysql_use_result(handle)) {
            rowSet = true;
            while (mysql_fetch_row(result))
                ++count;
            mysql_free_result(result);
        }
        if (mysql_errno(handle) != 0)
            return false;
        if (mysql_next_result(handle) != 0)
            break;
    }
    if (touched)
        *touched = rowSet ? count : matched;
    return mysql_errno(handle) == 0;
}

// These are the client's own error numbers for a broken link. Server errors such as a duplicate
// key are not among them, so RollBack still sends its statement after those.
bool ConnectionGone(unsigned int errorNo)
{
    return errorNo == CR_SERVER_GONE_ERROR || errorNo == CR_SERVER_LOST || errorNo == CR_CONNECTION_ERROR;
}

void NoteError(MYSQL* handle, ApplyOutcome& outcome)
{
    outcome.errorNo = static_cast<int>(mysql_errno(handle));
    outcome.reason = mysql_error(handle);
    outcome.connectionLost = ConnectionGone(mysql_errno(handle));
}

// Undoes what this Apply sent; a connection that is gone took the open
// transaction with it (the server discards it).
void RollBack(MYSQL* handle, ApplyOutcome& outcome)
{
    if (outcome.connectionLost)
        return;
    const std::string sql =
        outcome.userTransaction ? std::string("ROLLBACK TO SAVEPOINT ") + savepoint : std::string("ROLLBACK");
    if (!Send(handle, sql, outcome)) {
        // A deadlock or a lock wait may have rolled the whole transaction back
        // already, savepoint and all.
        outcome.reason += std::string("; the rollback failed: ") + mysql_error(handle);
        // The rollback itself may find the link broken. errorNo stays as it was before the
        // rollback; only the reason text grows.
        outcome.connectionLost = ConnectionGone(mysql_errno(handle));
    }
}

}  // namespace

bool ReadLiteralStyle(MYSQL* handle, LiteralStyle* style, bool* inTransaction)
{
    CheckNotWindowThread("ReadLiteralStyle");
    // The round trip also tells whether the session is still there.
    static const char sql[] = "select @@in_transaction";
    if (mysql_real_query(handle, sql, sizeof sql - 1) != 0)
        return false;
    MYSQL_RES* result = mysql_use_result(handle);
    if (!result)
        return false;
    bool read = false;
    if (MYSQL_ROW row = mysql_fetch_row(result)) {
        *inTransaction = row[0] && row[0][0] == '1';
        read = true;
    }
    mysql_free_result(result);
    while (mysql_next_result(handle) == 0) {
    }
    *style = SessionLiteralStyle(handle);
    return read && mysql_errno(handle) == 0;
}

ApplyOutcome ApplyEdits(MYSQL* handle, const std::vector<EditStatement>& statements, const LiteralStyle& builtWith)
{
    CheckNotWindowThread("ApplyEdits");
    ApplyOutcome outcome;
    bool inTransaction = false;
    if (!ReadLiteralStyle(handle, &outcome.style, &inTransaction)) {
        NoteError(handle, outcome);
        return outcome;
    }
    if (outcome.style != builtWith) {
        outcome.styleChanged = true;
        return outcome;
    }
    outcome.userTransaction = inTransaction;
    const std::string begin =
        inTransaction ? std::string("SAVEPOINT ") + savepoint : std::string("START TRANSACTION");
    if (!Send(handle, begin, outcome)) {
        NoteError(handle, outcome);
        return outcome;
    }
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const EditStatement& statement = statements[i];
        long long touched = 0;
        outcome.insertIds.push_back(0);
        if (!Send(handle, statement.sql, outcome, statement.kind == EditKind::Update, &touched,
                  statement.kind == EditKind::Insert ? &outcome.insertIds.back() : nullptr)) {
            outcome.failed = static_cast<int>(i);
            NoteError(handle, outcome);
            RollBack(handle, outcome);
            return outcome;
        }
        if (touched == 1)
            continue;
        outcome.failed = static_cast<int>(i);
        if (touched == 0 && !statement.existsCheck.empty()) {
            long long found = 0;
            if (!Send(handle, statement.existsCheck, outcome, false, &found)) {
                NoteError(handle, outcome);
                RollBack(handle, outcome);
                return outcome;
            }
            outcome.reason = found > 0 ? reasonChanged : reasonGone;
        } else {
            outcome.reason = "it would touch " + std::to_string(touched) + " rows";
        }
        RollBack(handle, outcome);
        return outcome;
    }
    const std::string end =
        inTransaction ? std::string("RELEASE SAVEPOINT ") + savepoint : std::string("COMMIT");
    if (!Send(handle, end, outcome)) {
        NoteError(handle, outcome);
        // A failed COMMIT leaves nothing committed; a failed release leaves
        // the changes in the user's transaction, which the user still owns.
        if (!inTransaction)
            RollBack(handle, outcome);
        return outcome;
    }
    outcome.applied = true;
    return outcome;
}
