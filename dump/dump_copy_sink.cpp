#include "dump/dump_copy_sink.h"

#include "db/counted_statement.h"
#include "db/sql_quote.h"

bool StatementPipe::Push(std::string sql)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return queued < capacity || failed || abandoned; });
    if (failed || abandoned)
        return false;
    queued += sql.size();
    queue.push_back(std::move(sql));
    changed.notify_all();
    return true;
}

void StatementPipe::Close(bool complete)
{
    std::lock_guard<std::mutex> lock(mutex);
    closed = true;
    if (!complete) {
        abandoned = true;
        queue.clear();
        queued = 0;
    }
    changed.notify_all();
}

bool StatementPipe::Pop(std::string& sql)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return !queue.empty() || closed || failed; });
    if (queue.empty() || failed || abandoned)
        return false;
    sql = std::move(queue.front());
    queue.pop_front();
    queued -= sql.size();
    changed.notify_all();
    return true;
}

void StatementPipe::Fail(const std::string& why)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!failed)
        error = why;
    failed = true;
    queue.clear();
    queued = 0;
    changed.notify_all();
}

std::string StatementPipe::Error() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return error;
}

bool StatementPipe::Abandoned() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return abandoned;
}

bool CopyDumpSink::DatabaseBegins(const std::string& charset, const std::string& collation)
{
    // Made only when it is missing: an existing database is written into,
    // and its objects are dropped only where the user chose so.
    // The name is utf8mb4, as every statement of the copy.
    std::string create = "CREATE DATABASE IF NOT EXISTS " + QuoteIdentifierBytes(target);
    if (!charset.empty())
        create += " CHARACTER SET " + charset;
    if (!collation.empty())
        create += " COLLATE " + collation;
    return Statement("SET NAMES utf8mb4") && Statement(create) && Statement("USE " + QuoteIdentifierBytes(target));
}

bool CopyDumpSink::Statement(const std::string& sql)
{
    bytes += sql.size();
    return pipe.Push(sql);
}

std::string CopyDumpSink::Error() const
{
    const std::string error = pipe.Error();
    return error.empty() ? std::string("the copy was given up") : error;
}

CopyWriteOutcome WriteCopyStatements(MYSQL* handle, StatementPipe& pipe)
{
    CopyWriteOutcome outcome;
    std::string sql;
    while (pipe.Pop(sql)) {
        const CountedOutcome result = RunCountedStatement(handle, sql);
        ++outcome.statements;
        if (result.errorNo != 0) {
            outcome.errorNo = result.errorNo;
            outcome.errorText = result.errorText + " (in: " + sql.substr(0, 100) + (sql.size() > 100 ? "..." : "") + ")";
            pipe.Fail("Error " + std::to_string(result.errorNo) + " on the target: " + outcome.errorText);
            break;
        }
    }
    if (pipe.Abandoned() || outcome.errorNo != 0)
        RunCountedStatement(handle, "ROLLBACK");
    return outcome;
}
