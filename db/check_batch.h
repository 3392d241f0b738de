#pragma once

struct QueryBatch;

// The server-error report: true when the first node's error number is 0 (the
// batch stays with the caller); otherwise a message box captioned "Error",
// the batch is freed and the result is false.
bool CheckBatch(QueryBatch* batch);

// "MySQL has gone away\nPlease reconnect the server", captioned "Error".
void ShowServerGoneAway();
