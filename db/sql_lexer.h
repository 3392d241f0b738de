#pragma once

// The program's one reader of SQL text: it cuts bytes into tokens the way the
// server's own lexer does, so that everything that looks into SQL (statement
// splitting, Run SQL File, the history's password redaction, the statement
// classification) agrees with what the server will run.
//
// It works on the bytes of any ASCII-compatible encoding (UTF-8, latin1 and
// the like), whole or as they arrive: a text given in pieces gives the same
// tokens as the whole text, and every byte is looked at a bounded number of
// times whatever the pieces are. In a character set whose characters may
// end in an ASCII byte (gbk, big5, sjis, cp932, gb18030) it reads each such
// character whole, as the server does: a character ending in 0x5C escapes
// nothing, one ending in 0x60 closes no quoted name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class SqlTokenKind : std::uint8_t {
    Space,            // ' ', \t, \n, \r, \v, \f
    Word,             // letters, digits, '_', '$' and characters from byte 0x80 on: keywords, names, numbers
    Symbol,           // one byte of code that is none of the above
    String,           // '...' or "...": backslash escapes (unless switched off), doubled quotes
    QuotedName,       // `...`, doubled backquotes
    Comment,          // "-- " or "#" up to the line's end (without it), or /* ... */
    ExecutableStart,  // "/*!" or "/*M!" and its version digits: what follows is code
    ExecutableEnd,    // the "*/" that ends an executable comment
    Delimiter,        // the statement delimiter
};

struct SqlToken {
    std::size_t begin = 0;
    std::size_t end = 0;
    SqlTokenKind kind = SqlTokenKind::Space;
    // String, QuotedName and Comment: false when the text ended inside it.
    bool closed = true;
    // ExecutableStart: "/*M!", which only MariaDB runs.
    bool mariadbOnly = false;
    // ExecutableStart: the server version its digits name (50003 in
    // "/*!50003"; 0 when it names none). The server runs the contents when
    // its own version is at least this; the lexer always reads them as code.
    std::uint32_t version = 0;

    std::size_t Length() const { return end - begin; }
    // Whether the token is code the server runs (not blanks or a comment).
    bool IsCode() const { return kind != SqlTokenKind::Space && kind != SqlTokenKind::Comment; }
};

struct SqlLexOptions {
    // Off under the server's NO_BACKSLASH_ESCAPES mode.
    bool backslashEscapes = true;
    // Ends a statement outside quotes and comments; empty for none (then ';'
    // is a Symbol).
    std::string delimiter = ";";
    // The character set the bytes are in, by the server's name for it (as
    // SET NAMES takes it).
    std::string charset = "utf8mb4";
};

class SqlLexer {
public:
    explicit SqlLexer(SqlLexOptions options = SqlLexOptions());

    // Reads text from Position() to size, appending to `tokens` every token
    // whose end is known. Each call passes the same text, grown at its end
    // (or shortened at its start by Drop). Unless atEnd, a token that may
    // still go on waits for more text; with atEnd the text is complete and
    // an unclosed string or comment ends with it. A size short of Scanned()
    // reads nothing.
    void Lex(const char* text, std::size_t size, bool atEnd, std::vector<SqlToken>& tokens);

    // Everything before this offset has been given as tokens.
    std::size_t Position() const { return tokenBegin; }
    // Everything before this offset has been read (a token under way may
    // have begun before it).
    std::size_t Scanned() const { return position; }
    // Whether the token under way is blanks.
    bool InBlanks() const { return state == State::Space; }
    // The caller dropped the first `count` bytes of its text (no more than
    // Position()): offsets count from the new start.
    void Drop(std::size_t count);
    // Reads on from `position` as at the start of a text, forgetting the
    // token under way (for text the caller reads itself, such as a client
    // command line).
    void RestartAt(std::size_t position);

    void SetDelimiter(std::string delimiter) { options.delimiter = std::move(delimiter); }
    // Reads the bytes from Scanned() on in this character set (give it
    // between tokens, with RestartAt, for text already read ahead).
    void SetCharset(std::string charset);
    const std::string& Charset() const { return options.charset; }
    const std::string& Delimiter() const { return options.delimiter; }

private:
    enum class State : std::uint8_t { Start, Space, Word, String, QuotedName, LineComment, BlockComment };
    enum class Match { No, Yes, NeedMore };

    Match DelimiterAt(const char* text, std::size_t size, std::size_t at, bool atEnd) const;
    // Each returns false when it must wait for more text.
    bool LexStart(const char* text, std::size_t size, bool atEnd, std::vector<SqlToken>& tokens);
    bool LexQuoted(const char* text, std::size_t size, bool atEnd, bool escapes, std::vector<SqlToken>& tokens);
    void Emit(SqlTokenKind kind, std::size_t end, std::vector<SqlToken>& tokens, bool closed = true);
    // The length of the multi-byte character at `at` whose later bytes may be
    // ASCII; 1 for any other byte, 0 while the text may still complete it.
    std::size_t WholeCharacterAt(const char* text, std::size_t size, std::size_t at, bool atEnd) const;

    SqlLexOptions options;
    // Whether characters of the set may end in an ASCII byte.
    bool asciiMayTrail = false;
    State state = State::Start;
    char quote = 0;
    bool inExecutable = false;
    std::size_t tokenBegin = 0;
    std::size_t position = 0;
};

// Every token of a whole text.
std::vector<SqlToken> LexSql(std::string_view text, const SqlLexOptions& options = SqlLexOptions());

// Calls fn(token) for every token of a whole text, in order, holding a few
// at a time whatever the text's size.
template <typename Fn>
void ForEachSqlToken(std::string_view text, const SqlLexOptions& options, Fn&& fn)
{
    constexpr std::size_t slice = 64 * 1024;
    SqlLexer lexer(options);
    std::vector<SqlToken> tokens;
    std::size_t limit = 0;
    do {
        limit = std::min(text.size(), std::max(limit, lexer.Scanned()) + slice);
        tokens.clear();
        lexer.Lex(text.data(), limit, limit == text.size(), tokens);
        for (const SqlToken& token : tokens)
            fn(token);
    } while (limit < text.size());
}

// Whether the byte is part of a Word.
bool IsSqlWordByte(unsigned char c);
// The server's blanks.
bool IsSqlSpace(char c);
// Whether the Word token's bytes equal `upper` (given in capitals), ignoring
// the case of ASCII letters.
bool SqlWordIs(std::string_view text, const SqlToken& token, std::string_view upper);
