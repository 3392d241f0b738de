#include "schema/schema_batch.h"

#include "db/active_conv.h"
#include "db/check_batch.h"

BatchPtr RunSchemaStatement(MYSQL* handle, const wxString& sql)
{
    return BatchPtr(RunBatch(handle, ToServerBytes(sql).c_str()));
}

bool CheckOwnedBatch(BatchPtr& batch)
{
    if (CheckBatch(batch.get()))
        return true;
    batch.release();
    return false;
}
