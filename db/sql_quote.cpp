#include "db/sql_quote.h"

#include <string>

#include "db/active_conv.h"

wxString QuoteIdentifier(const wxString& name)
{
    wxString quoted = name;
    quoted.Replace("`", "``");
    return "`" + quoted + "`";
}

wxString QuoteStringLiteral(MYSQL*, const wxString& text)
{
    // Escaped character by character, before the statement becomes bytes:
    // the escapes then sit between whole characters of the encoding the bytes
    // are really in. Escaping the bytes by the connection's character set
    // instead misreads a multi-byte character whose last byte is a backslash
    // (as in GBK) and can leave the literal open.
    wxString quoted = "'";
    for (wxUniChar c : text) {
        switch (c.GetValue()) {
        case 0:
            quoted += "\\0";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case 0x1A:
            quoted += "\\Z";
            break;
        case '\\':
        case '\'':
        case '"':
            quoted += '\\';
            quoted += c;
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "'";
}
