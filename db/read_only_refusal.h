#pragma once

// What a read-only connection does not send. Its sessions are READ ONLY on
// the server, which then refuses every write to a table (temporary ones
// too), to the schema, to accounts and grants, to sequences, and the
// writes of procedures and functions, with error 1792. It still runs, as
// measured on MariaDB 10.11: SET GLOBAL; statements that make the session
// read-write again (START TRANSACTION READ WRITE, SET [SESSION] TRANSACTION
// READ WRITE, tx_read_only = 0, SET STATEMENT tx_read_only = 0 FOR ...);
// KILL, FLUSH, RESET, PURGE, SHUTDOWN, CHANGE MASTER, START and STOP SLAVE,
// CACHE INDEX, LOAD INDEX; SELECT ... INTO OUTFILE and DUMPFILE; ANALYZE
// TABLE; and whatever a procedure's body or a prepared text does of these.
// Those are refused here, before sending, whatever comments or executable
// comments hide them, wherever they stand in a multi-statement text.
#include <string>
#include <string_view>

#include "db/mysql_fwd.h"
#include "db/sql_statement_class.h"

// Why a read-only connection refuses the statement, in words that follow
// "it is not sent: "; "" when the server may be left to judge it.
std::string ReadOnlyReasonOf(const SqlStatementClass& statement);

// Why the SQL text (as the session will read it, in UTF-8) is not sent on a
// read-only connection: "" when it may be. Read both with and without
// backslash escapes, since the text may switch the session's sql_mode
// itself.
std::string ReadOnlyRefusal(std::string_view sql);

// Why the text is not sent because of what stored functions do: a read-only
// session runs a function's SET GLOBAL, KILL or FLUSH as readily as the
// text's own. Every stored function whose body does such a thing (or calls
// a procedure, or cannot be read), every function that calls one, and every
// view that reads one is found on the server; a text that names any of them
// (as a word, or inside a string it may prepare) is refused. "" when it may
// be sent. On the thread that owns the handle.
std::string StoredCodeRefusal(MYSQL* handle, std::string_view sql);
