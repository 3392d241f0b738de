#pragma once

#include <wx/string.h>

#include "db/query_batch.h"

// Sends a statement of the schema browser, converted with ActiveConv.
BatchPtr RunSchemaStatement(MYSQL* handle, const wxString& sql);

// CheckBatch for an owned batch: on an error it shows the box and frees the
// batch itself, so the owner lets go of it.
bool CheckOwnedBatch(BatchPtr& batch);
