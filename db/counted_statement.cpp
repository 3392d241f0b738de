/*
 * Runs SQL text on the calling thread and reduces each result to counts. Rows are fetched one at a
 * time and dropped, and results without rows add to the affected total, until the library reports
 * no further result or an error.
 */
#include "db/counted_statement.h"

#include <mysql.h>

#include "db/window_thread.h"

CountedOutcome RunCountedStatement(MYSQL* handle, const std::string& sql)
{
    CheckNotWindowThread("RunCountedStatement");
    CountedOutcome outcome;
    auto noteError = [&outcome, handle] {
        // Only the first error is kept; a later failure on the same handle does not replace it.
        if (outcome.errorNo == 0 && mysql_errno(handle) != 0) {
            outcome.errorNo = static_cast<int>(mysql_errno(handle));
            outcome.errorText = mysql_error(handle);
        }
    };
    if (mysql_real_query(handle, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
        noteError();
        return outcome;
    }
    for (;;) {
        if (MYSQL_RES* result = mysql_use_result(handle)) {
            ++outcome.rowSets;
            // An unbuffered result must be fetched to its end before the handle accepts another
            // command.
            while (mysql_fetch_row(result))
                ++outcome.rows;
            // Rows end early on an error (interrupted, connection lost).
            noteError();
            mysql_free_result(result);
        } else if (mysql_errno(handle) != 0) {
            noteError();
        } else {
            // The library returns -1 as an unsigned value when it has no count, so that value must
            // not be added.
            const my_ulonglong affected = mysql_affected_rows(handle);
            if (affected != static_cast<my_ulonglong>(-1))
                outcome.affected += static_cast<long long>(affected);
        }
        // 0: another result follows; -1: no more; above 0: an error.
        const int next = mysql_next_result(handle);
        if (next != 0) {
            if (next > 0)
                noteError();
            break;
        }
    }
    return outcome;
}
