#pragma once

#include <wx/string.h>

#include "db/mysql_fwd.h"

// A name as an identifier: enclosed in backquotes, each backquote doubled.
wxString QuoteIdentifier(const wxString& name);

// A text as a string literal for the connection: enclosed in single quotes,
// its bytes (through ActiveConv) escaped with mysql_real_escape_string.
wxString QuoteStringLiteral(MYSQL* handle, const wxString& text);
