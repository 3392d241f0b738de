#pragma once

#include <functional>
#include <string>

#include "db/counted_statement.h"
#include "db/mysql_fwd.h"

// What a LOAD DATA LOCAL INFILE statement sends in place of a file: fills
// `buffer` with up to `size` bytes and returns how many, 0 at the end, or -1
// to end the statement with an error (`error` then says why).
struct LocalInfileSource {
    std::function<long(char* buffer, unsigned int size)> read;
    std::string error = "the data could not be read";
};

// Makes the handle refuse every request of the server's for a local file: a
// server may answer any statement with such a request, naming any file it
// likes. Every handle the program makes gets this before it connects.
void RefuseLocalFiles(MYSQL* handle);

// Runs one LOAD DATA LOCAL INFILE statement with the client's local-file
// switch on for it alone: whatever file the server's request names, what is
// sent is what `source` gives, never a file the library opens. Afterwards the
// switch is off and requests are refused again. `warnings` gets the
// statement's warning count.
CountedOutcome RunLocalInfileStatement(MYSQL* handle, const std::string& sql, LocalInfileSource& source,
                                       unsigned int* warnings);
