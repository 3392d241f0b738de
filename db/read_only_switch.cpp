#include "db/read_only_switch.h"

#include <cstring>

#include <mysql.h>

#include "db/connection.h"
#include "db/query_batch.h"

namespace {

// Whether the query's first value is 1 (false also when it fails).
bool QueryIsOne(MYSQL* handle, const char* sql)
{
    BatchPtr batch(RunBatch(handle, sql));
    const ResultNode* first = batch ? batch->head : nullptr;
    if (!first || first->kind != ResultRowSet || first->rows < 1 || first->cols < 1)
        return false;
    const char* value = first->Cell(static_cast<std::size_t>(first->cols));
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace

void SwitchReadOnly(Connection* connection, bool readOnly, std::function<void(const std::string&)> done)
{
    const SessionSettings before = connection->Params().settings;
    SessionSettings settings = before;
    settings.readOnly = readOnly;
    if (readOnly)
        connection->SetSettings(settings);
    connection->Post([connection, readOnly, before, settings, done = std::move(done)](MYSQL* handle) {
        std::string error;
        bool keepBefore = false;
        // An open transaction would stay writable until it ends.
        if (readOnly && QueryIsOne(handle, "SELECT @@in_transaction")) {
            error = "a transaction is open: commit it or roll it back first";
            keepBefore = true;
        }
        const char* statement = readOnly ? "SET SESSION TRANSACTION READ ONLY" : "SET SESSION TRANSACTION READ WRITE";
        if (error.empty() && mysql_real_query(handle, statement, static_cast<unsigned long>(std::strlen(statement))) != 0) {
            error = "Error " + std::to_string(mysql_errno(handle)) + ": " + mysql_error(handle);
            if (readOnly)
                mariadb_cancel(handle);
        }
        connection->Deliver([connection, readOnly, before, settings, error, keepBefore, done] {
            if (keepBefore)
                connection->SetSettings(before);
            if (!readOnly && error.empty())
                connection->SetSettings(settings);
            if (done)
                done(error);
        });
    });
}
