#pragma once

// What a statement does, read from its tokens (comments skipped, the
// contents of executable comments counted as code): for the questions "may
// this run change anything?" and "is this an UPDATE or DELETE of every row?".
#include <string>
#include <string_view>
#include <vector>

struct SqlStatementClass {
    // The statement's first keyword in capitals, after opening parentheses
    // ("SELECT", "UPDATE", "CREATE", ...); for WITH the keyword of the
    // statement its common table expressions lead into; "" when the
    // statement does not start with a word.
    std::string keyword;
    // May change data, the schema, users or the server's settings: anything
    // but SELECT (without INTO OUTFILE or DUMPFILE), SHOW, DESCRIBE, EXPLAIN,
    // HELP, USE, DO, VALUES, and SET of the session's own variables.
    bool writes = true;
    // An UPDATE or DELETE without WHERE of its own (a subquery's does not count).
    bool withoutWhere = false;
};

// One class per statement of the text (statements end at ';'); statements of
// blanks and comments alone have none.
std::vector<SqlStatementClass> ClassifyStatements(std::string_view sql);

// The class of the text's first statement with code; an empty text writes
// nothing.
SqlStatementClass ClassifyStatement(std::string_view sql);

// Whether the text is a single read-only SELECT (possibly after WITH or in
// parentheses): running it changes no data.
bool IsPlainSelectStatement(std::string_view sql);
