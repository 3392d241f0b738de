#pragma once

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "db/mysql_fwd.h"
#include "db/sql_quote.h"

// A name and its value, in the server's bytes.
using NamedValue = std::pair<std::string, std::string>;

// What the server says of one system variable beyond its value.
struct VariableFacts {
    // "GLOBAL", "SESSION" or "SESSION ONLY" (as information_schema names it).
    std::string scope;
    bool readOnly = false;
};

// One read of the server's status and variables.
struct ServerStatusSnapshot {
    std::vector<NamedValue> status;           // SHOW GLOBAL STATUS
    std::vector<NamedValue> sessionVariables; // SHOW SESSION VARIABLES
    std::vector<NamedValue> globalVariables;  // SHOW GLOBAL VARIABLES
    // By the variable's name in lower case; empty where the server keeps no
    // such table (then nothing is marked).
    std::map<std::string, VariableFacts> facts;
    std::chrono::steady_clock::time_point readAt;
    std::string error;  // "" when it was read
};

// Reads it on the thread that owns the handle.
ServerStatusSnapshot ReadServerStatus(MYSQL* handle);

// The change per second of every numeric status value between two reads, by
// name; a value that is no number, or that was not in the earlier read, has
// none.
std::map<std::string, double> StatusRates(const ServerStatusSnapshot& before, const ServerStatusSnapshot& after);

// The change as shown: "" for none, otherwise up to two decimals ("12.5/s").
std::string RateText(const std::map<std::string, double>& rates, const std::string& name);

// What keeps a variable from being set in that scope: "read-only", "global
// only" (no SET SESSION), "session only" (no SET GLOBAL); "" when it can be.
std::string VariableMark(const std::map<std::string, VariableFacts>& facts, const std::string& name, bool global);

// The statement that sets the variable: SET GLOBAL or SET SESSION, the name
// quoted, a number or DEFAULT as it is, anything else as a string literal
// for the session.
std::string SetVariableStatement(const std::string& name, const std::string& value, bool global,
                                 const LiteralStyle& style);

// Whether the name holds the search text, without regard to ASCII case.
bool NameMatches(const std::string& name, const std::string& search);
