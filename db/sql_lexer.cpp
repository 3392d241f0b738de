#include "db/sql_lexer.h"

#include <cstring>

#include "db/sql_quote.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// After "--" the server wants a blank or a control character (the text's
// end counts as one: the server's buffer ends in a NUL byte).
bool EndsDoubleDash(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= ' ' || u == 0x7F;
}

}  // namespace

bool IsSqlWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(static_cast<char>(c)) || c == '_' ||
           c == '$' || c >= 0x80;
}

bool IsSqlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool SqlWordIs(std::string_view text, const SqlToken& token, std::string_view upper)
{
    if (token.kind != SqlTokenKind::Word || token.Length() != upper.size())
        return false;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        char c = text[token.begin + i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

SqlLexer::SqlLexer(SqlLexOptions options)
    : options(std::move(options)), asciiMayTrail(AsciiMayTrail(this->options.charset))
{
}

void SqlLexer::SetCharset(std::string charset)
{
    options.charset = std::move(charset);
    asciiMayTrail = AsciiMayTrail(options.charset);
}

std::size_t SqlLexer::WholeCharacterAt(const char* text, std::size_t size, std::size_t at, bool atEnd) const
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (!asciiMayTrail || byte < 0x80 || !IsLeadByte(options.charset, byte))
        return 1;
    // No character of any set is longer than four bytes.
    constexpr std::size_t longest = 4;
    if (size - at < longest && !atEnd)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text + at);
    return CharacterLength(options.charset, p, reinterpret_cast<const unsigned char*>(text + size));
}

void SqlLexer::Drop(std::size_t count)
{
    tokenBegin -= count;
    position -= count;
}

void SqlLexer::RestartAt(std::size_t at)
{
    state = State::Start;
    inExecutable = false;
    tokenBegin = at;
    position = at;
}

void SqlLexer::Emit(SqlTokenKind kind, std::size_t end, std::vector<SqlToken>& tokens, bool closed)
{
    SqlToken token;
    token.begin = tokenBegin;
    token.end = end;
    token.kind = kind;
    token.closed = closed;
    tokens.push_back(token);
    tokenBegin = end;
    position = end;
    state = State::Start;
}

SqlLexer::Match SqlLexer::DelimiterAt(const char* text, std::size_t size, std::size_t at, bool atEnd) const
{
    // The server ends no statement inside an executable comment: a ';'
    // there is a syntax error of the one statement.
    const std::string& d = options.delimiter;
    if (d.empty() || text[at] != d[0] || inExecutable)
        return Match::No;
    const std::size_t have = size - at;
    if (have < d.size()) {
        if (!atEnd && std::memcmp(text + at, d.data(), have) == 0)
            return Match::NeedMore;
        return Match::No;
    }
    return std::memcmp(text + at, d.data(), d.size()) == 0 ? Match::Yes : Match::No;
}

// At the first byte of a token.
bool SqlLexer::LexStart(const char* text, std::size_t size, bool atEnd, std::vector<SqlToken>& tokens)
{
    const std::size_t p = position;
    tokenBegin = p;
    switch (DelimiterAt(text, size, p, atEnd)) {
    case Match::Yes:
        Emit(SqlTokenKind::Delimiter, p + options.delimiter.size(), tokens);
        return true;
    case Match::NeedMore:
        return false;
    case Match::No:
        break;
    }
    // Whether the byte at p + k is there; false also at the text's end.
    const auto have = [&](std::size_t k) { return p + k < size; };
    const char c = text[p];
    if (IsSqlSpace(c)) {
        state = State::Space;
        position = p + 1;
        return true;
    }
    if (IsSqlWordByte(static_cast<unsigned char>(c))) {
        // The word's loop reads its first character too (whole, when it is
        // one of several bytes).
        state = State::Word;
        return true;
    }
    switch (c) {
    case '\'':
    case '"':
        state = State::String;
        quote = c;
        position = p + 1;
        return true;
    case '`':
        state = State::QuotedName;
        quote = c;
        position = p + 1;
        return true;
    case '#':
        state = State::LineComment;
        position = p + 1;
        return true;
    case '-':
        if (!have(1) || !have(2)) {
            if (!atEnd)
                return false;
            if (have(1) && text[p + 1] == '-') {
                state = State::LineComment;
                position = p + 2;
                return true;
            }
        } else if (text[p + 1] == '-' && EndsDoubleDash(text[p + 2])) {
            state = State::LineComment;
            position = p + 2;
            return true;
        }
        break;
    case '*':
        if (inExecutable) {
            if (!have(1) && !atEnd)
                return false;
            if (have(1) && text[p + 1] == '/') {
                inExecutable = false;
                Emit(SqlTokenKind::ExecutableEnd, p + 2, tokens);
                return true;
            }
        }
        break;
    case '/': {
        if (!have(1) && !atEnd)
            return false;
        if (!have(1) || text[p + 1] != '*')
            break;
        // "/*!" and "/*M!" need two more bytes to tell from a comment.
        if ((!have(2) || (text[p + 2] == 'M' && !have(3))) && !atEnd)
            return false;
        std::size_t digits = 0;
        bool mariadbOnly = false;
        if (have(2) && text[p + 2] == '!') {
            digits = p + 3;
        } else if (have(3) && text[p + 2] == 'M' && text[p + 3] == '!') {
            digits = p + 4;
            mariadbOnly = true;
        } else {
            state = State::BlockComment;
            position = p + 2;
            return true;
        }
        // Five digits name a version (3.23.02 is 32302), a sixth belongs to
        // it (100000 is 10.0.0); fewer are code.
        std::size_t count = 0;
        while (count < 6 && digits + count < size && IsDigit(text[digits + count]))
            ++count;
        if (count < 6 && digits + count == size && !atEnd)
            return false;
        std::uint32_t version = 0;
        if (count >= 5) {
            for (std::size_t k = 0; k < count; ++k)
                version = version * 10 + static_cast<std::uint32_t>(text[digits + k] - '0');
        } else {
            count = 0;
        }
        inExecutable = true;
        Emit(SqlTokenKind::ExecutableStart, digits + count, tokens);
        tokens.back().mariadbOnly = mariadbOnly;
        tokens.back().version = version;
        return true;
    }
    default:
        break;
    }
    Emit(SqlTokenKind::Symbol, p + 1, tokens);
    return true;
}

// Inside '...', "..." or `...`: position is past the opening quote or at a
// byte not yet decided.
bool SqlLexer::LexQuoted(const char* text, std::size_t size, bool atEnd, bool escapes,
                         std::vector<SqlToken>& tokens)
{
    const SqlTokenKind kind = state == State::String ? SqlTokenKind::String : SqlTokenKind::QuotedName;
    std::size_t i = position;
    while (i < size) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t length = WholeCharacterAt(text, size, i, atEnd);
            if (length == 0) {
                position = i;
                return false;
            }
            i += length;
            continue;
        }
        if (c == '\\' && escapes) {
            if (i + 1 >= size) {
                if (!atEnd) {
                    position = i;
                    return false;
                }
                break;
            }
            i += 2;
            continue;
        }
        if (c == quote) {
            if (i + 1 >= size && !atEnd) {
                position = i;
                return false;
            }
            if (i + 1 < size && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            Emit(kind, i + 1, tokens);
            return true;
        }
        ++i;
    }
    if (!atEnd) {
        position = size;
        return false;
    }
    Emit(kind, size, tokens, false);
    return true;
}

void SqlLexer::Lex(const char* text, std::size_t size, bool atEnd, std::vector<SqlToken>& tokens)
{
    if (size < position)
        return;
    for (;;) {
        switch (state) {
        case State::Start:
            if (position >= size || !LexStart(text, size, atEnd, tokens))
                return;
            break;
        case State::Space:
        case State::Word: {
            const bool space = state == State::Space;
            std::size_t i = position;
            bool waiting = false;
            while (i < size && (space ? IsSqlSpace(text[i]) : IsSqlWordByte(static_cast<unsigned char>(text[i])))) {
                // The client's delimiter may end a word ("END$$").
                const Match m = DelimiterAt(text, size, i, atEnd);
                if (m == Match::Yes)
                    break;
                if (m == Match::NeedMore) {
                    waiting = true;
                    break;
                }
                const std::size_t length = space ? 1 : WholeCharacterAt(text, size, i, atEnd);
                if (length == 0) {
                    waiting = true;
                    break;
                }
                i += length;
            }
            position = i;
            if (waiting || (i >= size && !atEnd))
                return;
            Emit(space ? SqlTokenKind::Space : SqlTokenKind::Word, i, tokens);
            break;
        }
        case State::String:
        case State::QuotedName:
            if (!LexQuoted(text, size, atEnd, state == State::String && options.backslashEscapes, tokens))
                return;
            break;
        case State::LineComment: {
            const void* newline = position < size ? std::memchr(text + position, '\n', size - position) : nullptr;
            if (newline) {
                Emit(SqlTokenKind::Comment, static_cast<const char*>(newline) - text, tokens);
                break;
            }
            position = size;
            if (!atEnd)
                return;
            Emit(SqlTokenKind::Comment, size, tokens);
            break;
        }
        case State::BlockComment: {
            std::size_t i = position;
            bool closed = false;
            while (i < size) {
                const void* star = std::memchr(text + i, '*', size - i);
                if (!star) {
                    i = size;
                    break;
                }
                i = static_cast<std::size_t>(static_cast<const char*>(star) - text);
                if (i + 1 >= size)
                    break;
                if (text[i + 1] == '/') {
                    closed = true;
                    break;
                }
                ++i;
            }
            if (closed) {
                Emit(SqlTokenKind::Comment, i + 2, tokens);
                break;
            }
            position = i;
            if (!atEnd)
                return;
            Emit(SqlTokenKind::Comment, size, tokens, false);
            break;
        }
        }
    }
}

std::vector<SqlToken> LexSql(std::string_view text, const SqlLexOptions& options)
{
    std::vector<SqlToken> tokens;
    ForEachSqlToken(text, options, [&tokens](const SqlToken& token) { tokens.push_back(token); });
    return tokens;
}
