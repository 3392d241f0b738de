#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "db/mysql_fwd.h"
#include "db/session_settings.h"

// One server session as information_schema.PROCESSLIST lists it, in the
// server's bytes (turned into text only where it is shown).
struct ProcessRow {
    unsigned long long id = 0;
    std::string user;
    std::string host;
    std::string database;
    bool databaseNull = true;
    std::string command;
    long long seconds = 0;
    std::string state;
    // Per cent done of an ALTER, LOAD DATA and the like; below 0 when the
    // server has no such column.
    double progress = -1;
    std::string statement;
    bool statementNull = true;
};

// How a session of the list is marked in its row label: one of the
// program's own (a page's, the tree's), the list's own, a replication thread.
enum class SessionMark { None, Orrery, ThisList, Replication };
const char* SessionMarkLabel(SessionMark mark);

// One read of the list.
struct ProcessSnapshot {
    std::vector<ProcessRow> rows;
    // Why the list could not be read ("" when it was).
    std::string error;
    // The account may see every session (PROCESS privilege); without it the
    // server lists only the account's own.
    bool seesAll = true;
};

// Reads the list on the thread that owns the handle.
ProcessSnapshot ReadProcessList(MYSQL* handle);

// The columns of the list, in the order shown.
enum ProcessColumn {
    ColId,
    ColUser,
    ColHost,
    ColDatabase,
    ColCommand,
    ColTime,
    ColState,
    ColProgress,
    ColStatement,
    ProcessColumnCount
};
const char* ProcessColumnLabel(int column);

// A session that only waits for its client's next statement.
bool IsSleeping(const ProcessRow& row);
// A replication thread: a primary's binlog dump to a replica, or a replica's
// own I/O, SQL and worker threads.
bool IsReplicationThread(const ProcessRow& row);

// Whether the row is shown: sleeping sessions hidden when asked, and a
// filter text (compared without regard to ASCII case) found in the id, user,
// host, database, command, state or statement. `filter` is in the server's bytes.
bool RowShown(const ProcessRow& row, const std::string& filter, bool hideSleeping);

// The order of two rows by a column: numbers by value, texts by their bytes
// without regard to ASCII case; the id decides between equals, so the order
// is the same at every refresh.
bool RowBefore(const ProcessRow& a, const ProcessRow& b, int column, bool ascending);

// The rows shown, filtered and sorted.
std::vector<ProcessRow> ShownRows(const std::vector<ProcessRow>& rows, const std::string& filter,
                                  bool hideSleeping, int sortColumn, bool ascending);

// The statements that kill the sessions (or only what they run), one per
// session, in the given order.
std::vector<std::string> KillStatements(const std::vector<unsigned long long>& ids, bool queryOnly);

// The question asked once before killing: how many sessions, on which
// connection and, when it is marked, its environment.
std::string KillQuestion(std::size_t count, bool queryOnly, const std::string& connectionName,
                         Environment environment);
