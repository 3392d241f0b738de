#pragma once

#include <wx/string.h>

#include "db/mysql_fwd.h"

// A name as an identifier: enclosed in backquotes, each backquote doubled.
wxString QuoteIdentifier(const wxString& name);

struct LiteralStyle;

// How the handle's session reads string literals now: its client character
// set and NO_BACKSLASH_ESCAPES, as the client library last heard them. The
// default style for no handle.
LiteralStyle HandleLiteralStyle(MYSQL* handle);

// A text as a string literal for the handle's session: its bytes (through
// ActiveConv) escaped for the session's character set and sql_mode, so that
// the server reads back exactly the text. NULL for a text the encoding
// cannot write.
wxString QuoteStringLiteral(MYSQL* handle, const wxString& text);
