#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "db/mysql_fwd.h"
#include "dump/dump_catalogue.h"

// What a dump writes and how it reads.
struct DumpOptions {
    std::string database;  // the server's bytes
    DumpSelection selection;
    bool structure = true;
    bool data = true;
    // DROP ... IF EXISTS before each CREATE.
    bool dropFirst = true;
    // LOCK TABLES ... READ on every table for the whole read instead of one
    // consistent snapshot: tables whose engine has no transactions are
    // covered too, and other sessions cannot write meanwhile.
    bool lockTables = false;
    std::size_t rowsPerInsert = 1000;
    std::size_t bytesPerInsert = 1 << 20;
};

// Where the statements go: a file (with DELIMITER blocks around stored
// programs and comments between the parts) or another server's session.
// Statements come without their terminator.
class DumpSink {
public:
    virtual ~DumpSink() = default;
    virtual bool Comment(const std::string& text) = 0;
    // Before everything else: the database's defaults (a copy makes the
    // target database with them when it does not exist).
    virtual bool DatabaseBegins(const std::string& charset, const std::string& collation) = 0;
    virtual bool Statement(const std::string& sql) = 0;
    // A stored program's CREATE, whose text may hold semicolons.
    virtual bool Program(const std::string& sql) = 0;
    // The data of one table begins and ends (a copy wraps it in a
    // transaction; a file marks it).
    virtual bool DataBegins(const std::string& table) = 0;
    virtual bool DataEnds() = 0;
    // Why the sink failed, after a false answer.
    virtual std::string Error() const = 0;
    // Bytes of statements taken so far.
    virtual unsigned long long Bytes() const = 0;
};

// Read by the window's thread while the dump runs.
struct DumpProgress {
    std::atomic<int> tablesDone{0};
    std::atomic<int> tablesTotal{0};
    std::atomic<long long> rows{0};
    std::atomic<unsigned long long> bytes{0};
};

struct DumpOutcome {
    bool complete = false;  // everything was read and taken by the sink
    bool stopped = false;
    std::string error;      // the server's or the sink's, "" when none
    bool sinkFailed = false;
    int tables = 0;
    int views = 0;
    int programs = 0;       // routines, triggers and events
    long long rows = 0;
};

// Dumps the database on the handle (on the thread that owns it) into the
// sink: the session is set up for reading (character set, time zone, plain
// sql_mode, the database as the current one), the catalogue is read, the
// data is read in one consistent snapshot (or under LOCK TABLES), table by
// table as the rows arrive, and the statements that make everything again
// go to the sink in an order that replays. stopRequested is asked between
// pieces of work; a Stop of the connection ends a read under way. When the
// sink fails, askStop is called (to stop the read) and the dump ends.
DumpOutcome RunDump(MYSQL* handle, const DumpOptions& options, DumpSink& sink, DumpProgress& progress,
                    const std::function<bool()>& stopRequested, const std::function<void()>& askStop);

// The session settings a replay needs, set at the start and put back at the end.
std::vector<std::string> DumpHeaderStatements();
std::vector<std::string> DumpFooterStatements();
// A table that stands in for a view until the view is made: same columns.
std::string StandInTableStatement(const DumpTable& view);
