#include "schema/schema_batch.h"

#include <memory>

#include "db/active_conv.h"
#include "db/check_batch.h"
#include "db/connection.h"
#include "ui/connection_busy.h"

BatchPtr RunSchemaStatement(MYSQL* handle, const wxString& sql)
{
    return BatchPtr(RunBatch(handle, ToServerBytes(sql).c_str()));
}

bool CheckOwnedBatch(BatchPtr& batch)
{
    if (CheckBatch(batch.get()))
        return true;
    // Not reset(), which would delete the already freed batch a second time.
    batch.release();
    return false;
}

bool QueryOnConnection(Connection* connection, std::function<void(MYSQL*, SchemaBatches&)> work,
                       std::function<void(SchemaBatches&)> done, bool byUser)
{
    if (!connection)
        return false;
    if (!ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return false;
    }
    connection->SetBusy(true, byUser);
    connection->Post([connection, work = std::move(work), done = std::move(done)](MYSQL* handle) {
        auto batches = std::make_shared<SchemaBatches>();
        work(handle, *batches);
        connection->Deliver([connection, done, batches] {
            connection->SetBusy(false);
            done(*batches);
        });
    });
    return true;
}
