#include "db/sql_quote.h"

#include <string>

#include <mysql.h>

#include "db/active_conv.h"

wxString QuoteIdentifier(const wxString& name)
{
    wxString quoted = name;
    quoted.Replace("`", "``");
    return "`" + quoted + "`";
}

wxString QuoteStringLiteral(MYSQL* handle, const wxString& text)
{
    const std::string bytes = ToServerBytes(text);
    std::string escaped(bytes.size() * 2 + 1, '\0');
    const unsigned long length =
        mysql_real_escape_string(handle, escaped.data(), bytes.data(), bytes.size());
    escaped.resize(length);
    return "'" + FromServerBytes(escaped.c_str()) + "'";
}
