#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <wx/string.h>

// The one place the program writes names and values into SQL text: quoted
// identifiers, string literals and hexadecimal literals. The byte functions
// work on the server's bytes and are what statements built from values use;
// the wx-text ones convert through ActiveConv around them.

// How a session reads a string literal: its client character set (in a
// multi-byte set such as gbk a character's later byte may be a backslash or a
// backquote) and whether its sql_mode has NO_BACKSLASH_ESCAPES (a backslash
// is then an ordinary character and quotes are doubled).
struct LiteralStyle {
    std::string charset = "utf8mb4";
    bool noBackslashEscapes = false;

    bool operator==(const LiteralStyle& other) const
    {
        return charset == other.charset && noBackslashEscapes == other.noBackslashEscapes;
    }
    bool operator!=(const LiteralStyle& other) const { return !(*this == other); }
};

// The length of the character that starts at p in the character set, as the
// server's parser splits a text into characters: 2 to 4 for a well-formed
// multi-byte character, 1 for a single byte or a byte that starts no
// character. A set the server does not split (latin1, binary...) is all
// single bytes.
std::size_t CharacterLength(const std::string& charset, const unsigned char* p, const unsigned char* end);
// Whether the character set counts the byte as the first of a multi-byte
// character (the server reads a backslash after it as part of that
// character when it can be one).
bool IsLeadByte(const std::string& charset, unsigned char byte);
// Whether the multi-byte character set has characters whose later byte may
// be ASCII punctuation such as a backslash or a backquote (big5, cp932, gbk,
// gb18030, sjis).
bool AsciiMayTrail(const std::string& charset);

// A name as an identifier: enclosed in backquotes, each backquote of its own
// doubled; a multi-byte character whose later byte looks like a backquote is
// kept whole. `charset` is the session's.
std::string QuoteIdentifierBytes(const std::string& name, const std::string& charset = "utf8mb4");
void AppendIdentifier(const char* name, std::size_t size, const std::string& charset, std::string& out);

// A string literal the session reads back as exactly these bytes.
std::string StringLiteral(const std::string& bytes, const LiteralStyle& style);
void AppendStringLiteral(const char* bytes, std::size_t size, const LiteralStyle& style, std::string& out);

// The bytes a string literal stands for, read as the session reads it: the
// literal as written (its quotes, ' or ", included), a doubled quote as one,
// and unless the session has NO_BACKSLASH_ESCAPES the backslash escapes
// (\n \t \r \0 \Z \b; \% and \_ keep their backslash, any other escaped
// byte stands for itself). A multi-byte character of the session's set is
// kept whole, whatever its later bytes look like.
std::string StringLiteralValue(std::string_view literal, const LiteralStyle& style);

// Bytes as a hexadecimal literal, X'...' (X'' for none): it reads the same
// in every character set and mode.
std::string HexLiteral(const std::string& bytes);
void AppendHexLiteral(const char* bytes, std::size_t size, std::string& out);

// The same for texts, through ActiveConv.
// A name as an identifier, each backquote doubled.
wxString QuoteIdentifier(const wxString& name);
// A text as a string literal for a session of that style: NULL for a text the
// encoding cannot write (it then matches nothing).
wxString QuoteStringLiteral(const LiteralStyle& style, const wxString& text);
