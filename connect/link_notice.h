#pragma once

#include <wx/string.h>

class Connection;
class Edit;

// The query log's note on a connection that crosses a network in clear text;
// "" for an encrypted link, a Unix socket, or a loopback host (localhost,
// 127.x.x.x, ::1).
wxString UnencryptedLinkNote(const wxString& host, bool throughSocket, bool encrypted);

// Writes the notes for a fresh connection into the query log, once: callers
// call it right after the connection is opened. Besides the clear-text note,
// a connection that lists several hosts is told which one answered and
// which were passed over ("# Connected to db2:3306; passed over: ...").
void NoteUnencryptedLink(const Connection* connection, Edit* queryLog);
