#pragma once

#include <string>

#include <sqlite3.h>

// A prepared SQLite statement, finalized when it goes; stmt is null when the
// text did not prepare (sqlite3_errmsg says why). The program's SQLite files
// (the history, the workspace) share it.
struct SqliteStatement {
    sqlite3_stmt* stmt = nullptr;
    SqliteStatement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr); }
    ~SqliteStatement() { sqlite3_finalize(stmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
};
