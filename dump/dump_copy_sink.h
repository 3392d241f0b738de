#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "db/mysql_fwd.h"
#include "dump/dump_writer.h"

// The statements of a copy on their way from the session that reads to the
// session that writes, each on its own thread: the reader waits while the
// statements not yet sent take more than a few megabytes, so memory stays
// bounded whatever the copy's size, and both servers work at once.
class StatementPipe {
public:
    explicit StatementPipe(std::size_t capacityBytes = 8 << 20) : capacity(capacityBytes) {}

    // The reader's side. False once the writer has failed or given up.
    bool Push(std::string sql);
    // No more statements: complete (the writer finishes what is queued) or
    // abandoned (the writer drops the rest and rolls back).
    void Close(bool complete);

    // The writer's side: the next statement; false when the pipe is closed
    // and drained (or abandoned).
    bool Pop(std::string& sql);
    void Fail(const std::string& why);

    std::string Error() const;
    bool Abandoned() const;

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue;
    std::size_t queued = 0;
    const std::size_t capacity;
    bool closed = false;
    bool abandoned = false;
    bool failed = false;
    std::string error;
};

// The dump's statements into a pipe for a session of another connection;
// each table's data in one transaction (which engines without transactions
// ignore).
class CopyDumpSink : public DumpSink {
public:
    // target: the database the copy makes (when it is missing) and writes into.
    CopyDumpSink(StatementPipe& pipe, std::string target) : pipe(pipe), target(std::move(target)) {}

    bool Comment(const std::string&) override { return !pipe.Abandoned() && pipe.Error().empty(); }
    bool DatabaseBegins(const std::string& charset, const std::string& collation) override;
    bool Statement(const std::string& sql) override;
    bool Program(const std::string& sql) override { return Statement(sql); }
    bool DataBegins(const std::string&) override { return Statement("START TRANSACTION"); }
    bool DataEnds() override { return Statement("COMMIT"); }
    std::string Error() const override;
    unsigned long long Bytes() const override { return bytes; }

private:
    StatementPipe& pipe;
    std::string target;
    unsigned long long bytes = 0;
};

// How the writing session's part of a copy ended.
struct CopyWriteOutcome {
    long long statements = 0;
    int errorNo = 0;
    std::string errorText;  // with the start of the statement that failed
};

// Sends the pipe's statements one by one on the handle (on the thread that
// owns it) until the pipe is drained; the first error fails the pipe. An
// abandoned copy rolls back the table it was writing.
CopyWriteOutcome WriteCopyStatements(MYSQL* handle, StatementPipe& pipe);
