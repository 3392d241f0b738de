/*
 * Decides whether a connection crosses a network in clear text and, if so, appends one line to the
 * query log. The decision works on plain values taken from the connection, and an empty note means
 * nothing is written.
 */
#include "connect/link_notice.h"

#include "db/active_conv.h"
#include "db/connection.h"
#include "editor/edit.h"

wxString UnencryptedLinkNote(const wxString& host, bool throughSocket, bool encrypted)
{
    const wxString lower = host.Lower();
    // Compared as lowercased text, with no name resolved; an empty host counts as loopback.
    const bool loopback = lower.empty() || lower == "localhost" || lower.StartsWith("127.") ||
                          lower == "::1";
    if (encrypted || throughSocket || loopback)
        return wxString();
    return "# The connection to " + host + " is not encrypted (no TLS).";
}

void NoteUnencryptedLink(const Connection* connection, Edit* queryLog)
{
    if (!connection || !queryLog)
        return;
    const wxString note = UnencryptedLinkNote(FromServerBytes(connection->HostBytes().c_str()),
                                              connection->ThroughSocket(),
                                              !connection->TlsCipherName().empty());
    if (note.empty())
        return;
    // A read-only log would refuse the append; the earlier state is put back afterwards.
    const bool readOnly = queryLog->GetReadOnly();
    queryLog->SetReadOnly(false);
    queryLog->AppendText(note + "\n");
    queryLog->SetReadOnly(readOnly);
}
