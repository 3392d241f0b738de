#pragma once

// The guard before a file is run on a guarded connection: its UPDATE and
// DELETE statements of every row, found before anything is sent.
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "db/session_settings.h"
#include "results/update_guard.h"

struct SqlFileGuarded {
    std::vector<GuardedStatement> statements;  // the first few
    std::vector<long long> lines;              // the file line of each
    long long count = 0;                       // all of them
    bool stopped = false;
};

// Reads a regular file (a pipe is read by the run alone) statement by
// statement, as the run splits it, DELIMITER blocks included, on the
// thread that reads files for the connection.
SqlFileGuarded GuardedStatementsOfFile(const std::string& path, const std::function<bool()>& stopRequested);

// The question before such a file is run.
wxString SqlFileGuardQuestion(Environment environment, const wxString& connectionName, const wxString& path,
                              const SqlFileGuarded& guarded);
