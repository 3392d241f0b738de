#include "db/sql_quote.h"

#include <string>

#include <mysql.h>

#include "db/active_conv.h"
#include "db/row_edit_statements.h"

wxString QuoteIdentifier(const wxString& name)
{
    wxString quoted = name;
    quoted.Replace("`", "``");
    return "`" + quoted + "`";
}

LiteralStyle HandleLiteralStyle(MYSQL* handle)
{
    LiteralStyle style;
    if (!handle)
        return style;
    // Both are kept by the client library from the server's answers (the
    // character set follows SET NAMES through session tracking): no round trip.
    if (const char* charset = mysql_character_set_name(handle))
        style.charset = charset;
    unsigned int status = 0;
    if (mariadb_get_infov(handle, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0)
        style.noBackslashEscapes = (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) != 0;
    return style;
}

wxString QuoteStringLiteral(MYSQL* handle, const wxString& text)
{
    // Escaped as the server will read the bytes: split into characters of
    // the connection's character set (a GBK character may end in a
    // backslash byte), and with quotes doubled rather than backslashed under
    // NO_BACKSLASH_ESCAPES, where a backslash is an ordinary character.
    const wxMBConv& conv = ActiveConv();
    const wxScopedCharBuffer bytes = text.mb_str(conv);
    if (!text.empty() && bytes.length() == 0)
        return "NULL";  // cannot be written in the encoding: matches nothing
    const std::string literal = StringLiteral(std::string(bytes.data(), bytes.length()), HandleLiteralStyle(handle));
    return wxString(literal.data(), conv, literal.size());
}
