#pragma once

// What a statement does, read from its tokens (comments skipped, the
// contents of executable comments counted as code): for the questions "may
// this run change anything?", "what would a read-only session still let it
// do?" and "is this an UPDATE or DELETE of every row?".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/sql_lexer.h"

// What a statement does that a session whose transactions are READ ONLY
// still runs (the server refuses every other write with error 1792).
enum class ReadOnlyEscape : std::uint8_t {
    None,
    // Makes the session's transactions read-write: START TRANSACTION READ
    // WRITE, SET [SESSION] TRANSACTION READ WRITE, tx_read_only = 0 (also
    // through SET STATEMENT ... FOR).
    TransactionMode,
    // SET GLOBAL (and @@global., PERSIST, SET GLOBAL TRANSACTION).
    GlobalSetting,
    // Acts on the whole server: KILL, FLUSH, RESET, PURGE, SHUTDOWN, BINLOG,
    // CHANGE MASTER, START/STOP SLAVE, CACHE INDEX, LOAD INDEX.
    ServerCommand,
    // SELECT ... INTO OUTFILE or DUMPFILE: a file on the server's host.
    ServerFile,
    // ANALYZE TABLE rewrites the table's statistics.
    Statistics,
    // Runs statements not written in the text: CALL, PREPARE or EXECUTE
    // IMMEDIATE of anything but a string literal.
    HiddenCode,
};

struct SqlStatementClass {
    // The statement's first keyword in capitals, after opening parentheses
    // ("SELECT", "UPDATE", "CREATE", ...); for WITH the keyword of the
    // statement its common table expressions lead into, for SET STATEMENT
    // ... FOR and EXECUTE IMMEDIATE '...' that of the statement they run;
    // "" when the statement does not start with a word.
    std::string keyword;
    // May change data, the schema, users or the server's settings: anything
    // but SELECT (without INTO OUTFILE or DUMPFILE), SHOW, DESCRIBE, EXPLAIN,
    // HELP, USE, DO, VALUES, and SET of the session's own variables.
    bool writes = true;
    // An UPDATE or DELETE without WHERE of its own (a subquery's does not count).
    bool withoutWhere = false;
    // An UPDATE or DELETE with a LIMIT of its own.
    bool hasLimit = false;
    ReadOnlyEscape escape = ReadOnlyEscape::None;
    // UPDATE and DELETE: the tables it changes, as written.
    std::string target;
    // The statement's code as written, comments left out: whole for UPDATE
    // and DELETE (what EXPLAIN is given), else its first 200 bytes or so.
    std::string text;
    // A statement of a compound statement (BEGIN NOT ATOMIC ... END, IF ...
    // END IF, a loop), which runs with it; inDefinition when the compound
    // statement is the body of a procedure, function, trigger or event being
    // defined, which does not run now.
    bool inBlock = false;
    bool inDefinition = false;

    // An UPDATE or DELETE of every row its tables have.
    bool EveryRow() const { return withoutWhere && !hasLimit; }
};

// One class per statement of the text, as the server cuts a multi-statement
// text (at ';', but a compound statement or a stored program's body is one
// statement with the statements in it); statements of blanks and comments
// alone have none. The statements inside a compound statement follow its
// own class, marked inBlock.
std::vector<SqlStatementClass> ClassifyStatements(std::string_view sql,
                                                  const SqlLexOptions& options = SqlLexOptions());

// The class of the text's first statement with code; an empty text writes
// nothing.
SqlStatementClass ClassifyStatement(std::string_view sql);

// Whether the text is a single read-only SELECT (possibly after WITH or in
// parentheses): running it changes no data.
bool IsPlainSelectStatement(std::string_view sql);
