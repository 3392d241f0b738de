#include "db/read_only_switch.h"

#include <cstring>

#include <mysql.h>

#include "db/connection.h"

void SwitchReadOnly(Connection* connection, bool readOnly, std::function<void(const std::string&)> done)
{
    SessionSettings settings = connection->Params().settings;
    settings.readOnly = readOnly;
    if (readOnly)
        connection->SetSettings(settings);
    connection->Post([connection, readOnly, settings, done = std::move(done)](MYSQL* handle) {
        const char* statement = readOnly ? "SET SESSION TRANSACTION READ ONLY" : "SET SESSION TRANSACTION READ WRITE";
        std::string error;
        if (mysql_real_query(handle, statement, static_cast<unsigned long>(std::strlen(statement))) != 0) {
            error = "Error " + std::to_string(mysql_errno(handle)) + ": " + mysql_error(handle);
            if (readOnly)
                mariadb_cancel(handle);
        }
        connection->Deliver([connection, readOnly, settings, error, done] {
            if (!readOnly && error.empty())
                connection->SetSettings(settings);
            if (done)
                done(error);
        });
    });
}
