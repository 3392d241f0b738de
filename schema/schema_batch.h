#pragma once

#include <functional>
#include <vector>

#include <wx/string.h>

#include "db/query_batch.h"

class Connection;

// Sends a statement of the schema browser, converted with ActiveConv.
BatchPtr RunSchemaStatement(MYSQL* handle, const wxString& sql);

// CheckBatch for an owned batch: on an error it shows the box and frees the
// batch itself, so the owner lets go of it.
bool CheckOwnedBatch(BatchPtr& batch);

// The schema browser's statements go to the server on the connection's own
// thread: `work` sends them there and keeps their batches in order; `done`
// gets the batches on the window's thread. The connection counts as busy in
// between, so no other command uses it meanwhile; byUser when the statements
// are the user's own (not the browser's reads). Returns false, after saying
// so, when the connection is busy already.
using SchemaBatches = std::vector<BatchPtr>;
bool QueryOnConnection(Connection* connection, std::function<void(MYSQL*, SchemaBatches&)> work,
                       std::function<void(SchemaBatches&)> done, bool byUser = false);
