#include "import/sql_file_splitter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "db/sql_quote.h"

namespace {

const char delimiterWord[] = "delimiter";
constexpr std::size_t lexSlice = 64 * 1024;
constexpr std::size_t delimiterWordLength = sizeof delimiterWord - 1;

long long Newlines(const std::string& text, std::size_t begin, std::size_t end)
{
    return std::count(text.begin() + static_cast<std::ptrdiff_t>(begin),
                      text.begin() + static_cast<std::ptrdiff_t>(end), '\n');
}

}  // namespace

bool IsDelimiterCommand(const std::string& line, std::string* delimiter)
{
    std::size_t i = 0;
    while (i < line.size() && IsSqlSpace(line[i]))
        ++i;
    for (std::size_t k = 0; k < delimiterWordLength; ++k, ++i) {
        if (i >= line.size() || std::tolower(static_cast<unsigned char>(line[i])) != delimiterWord[k])
            return false;
    }
    if (i >= line.size() || !IsSqlSpace(line[i]))
        return false;
    while (i < line.size() && IsSqlSpace(line[i]))
        ++i;
    std::size_t end = i;
    while (end < line.size() && !IsSqlSpace(line[end]))
        ++end;
    if (end == i)
        return false;
    if (delimiter)
        *delimiter = line.substr(i, end - i);
    return true;
}

namespace {

SqlLexOptions LexOptionsFor(const std::string& charset)
{
    SqlLexOptions options;
    options.charset = charset;
    return options;
}

}  // namespace

SqlFileSplitter::SqlFileSplitter(const std::string& charset, bool followSetNames)
    : lexer(LexOptionsFor(charset)), followSetNames(followSetNames)
{
}

void SqlFileSplitter::NoteSetNames(const SqlToken& token)
{
    if (!followSetNames || namesStep < 0 || namesStep >= 4 || token.kind == SqlTokenKind::ExecutableStart ||
        token.kind == SqlTokenKind::ExecutableEnd)
        return;
    const bool word = token.kind == SqlTokenKind::Word;
    switch (namesStep) {
    case 0:
        namesStep = word && SqlWordIs(buffer, token, "SET") ? 1 : -1;
        return;
    case 1:
        if (word && (SqlWordIs(buffer, token, "NAMES") || SqlWordIs(buffer, token, "CHARSET")))
            namesStep = 3;
        else
            namesStep = word && SqlWordIs(buffer, token, "CHARACTER") ? 2 : -1;
        return;
    case 2:
        namesStep = word && SqlWordIs(buffer, token, "SET") ? 3 : -1;
        return;
    default:
        break;
    }
    // The set's name, bare or quoted.
    std::size_t begin = token.begin;
    std::size_t end = token.end;
    if ((token.kind == SqlTokenKind::String || token.kind == SqlTokenKind::QuotedName) && token.closed &&
        token.Length() >= 2) {
        ++begin;
        --end;
    } else if (!word) {
        namesStep = -1;
        return;
    }
    namesCharset.clear();
    for (std::size_t i = begin; i < end; ++i)
        namesCharset += static_cast<char>(std::tolower(static_cast<unsigned char>(buffer[i])));
    // DEFAULT names the server's own set, which the file does not know.
    namesStep = namesCharset == "default" ? -1 : 4;
}

void SqlFileSplitter::Feed(const char* data, std::size_t size, std::vector<SqlFileStatement>& ready)
{
    buffer.append(data, size);
    Process(false, ready);
}

void SqlFileSplitter::Finish(std::vector<SqlFileStatement>& ready)
{
    Process(true, ready);
    EmitStatement(ready);
    buffer.clear();
    lexer.RestartAt(0);
}

std::size_t SqlFileSplitter::UnfinishedStatementBytes() const
{
    if (!hasCode)
        return 0;
    const std::size_t end = lexer.InBlanks() || inDelimiterLine ? textEnd : std::max(textEnd, lexer.Scanned());
    return end - textBegin;
}

void SqlFileSplitter::EmitStatement(std::vector<SqlFileStatement>& ready)
{
    if (hasCode)
        ready.push_back({buffer.substr(textBegin, textEnd - textBegin), startLine, std::string()});
    textBegin = none;
    hasCode = false;
}

bool SqlFileSplitter::ReadDelimiterLine(bool atEnd, std::vector<SqlFileStatement>& ready)
{
    const void* newline =
        std::memchr(buffer.data() + searchedTo, '\n', buffer.size() - searchedTo);
    if (!newline && !atEnd) {
        searchedTo = buffer.size();
        return false;
    }
    const std::size_t lineEnd =
        newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - buffer.data()) : buffer.size();
    std::string delimiter;
    if (IsDelimiterCommand(buffer.substr(delimiterLineBegin, lineEnd - delimiterLineBegin) + "\n", &delimiter))
        lexer.SetDelimiter(delimiter);
    else
        ready.push_back({std::string(), line, "DELIMITER without a delimiter after it: the command is incomplete."});
    // The statement had no code: the comments before the command go with it.
    const std::size_t next = newline ? lineEnd + 1 : lineEnd;
    if (newline)
        ++line;
    lineBlank = true;
    inDelimiterLine = false;
    textBegin = none;
    consumed = next;
    lexer.RestartAt(next);
    return true;
}

void SqlFileSplitter::Process(bool atEnd, std::vector<SqlFileStatement>& ready)
{
    for (bool again = true; again;) {
        again = false;
        if (inDelimiterLine && !ReadDelimiterLine(atEnd, ready))
            break;
        // A slice at a time, so that the tokens held stay few whatever the piece.
        std::size_t limit = std::min(buffer.size(), lexer.Scanned() + lexSlice);
        for (;; limit = std::min(buffer.size(), limit + lexSlice)) {
        tokens.clear();
        lexer.Lex(buffer.data(), limit, atEnd && limit == buffer.size(), tokens);
        for (const SqlToken& token : tokens) {
            switch (token.kind) {
            case SqlTokenKind::Delimiter: {
                // Bytes already read are read again only when the new set
                // reads them otherwise.
                const bool newCharset = namesStep == 4 && namesCharset != lexer.Charset() &&
                                        (AsciiMayTrail(namesCharset) || AsciiMayTrail(lexer.Charset()));
                namesStep = 0;
                EmitStatement(ready);
                consumed = token.end;
                lineBlank = false;
                if (!newCharset)
                    continue;
                // What was read after it is read again in the new set.
                lexer.SetCharset(namesCharset);
                lexer.RestartAt(token.end);
                again = true;
                break;
            }
            case SqlTokenKind::Space: {
                const long long newlines = Newlines(buffer, token.begin, token.end);
                if (newlines > 0) {
                    line += newlines;
                    lineBlank = true;
                }
                continue;
            }
            case SqlTokenKind::Word:
                // The client reads a DELIMITER command from a line of its own
                // between statements; what follows it on the line is no SQL.
                if (!hasCode && lineBlank && SqlWordIs(buffer, token, "DELIMITER") &&
                    (token.end == buffer.size() || IsSqlSpace(buffer[token.end]))) {
                    inDelimiterLine = true;
                    delimiterLineBegin = token.begin;
                    searchedTo = token.end;
                    again = true;
                }
                break;
            default:
                break;
            }
            if (again)
                break;
            if (token.IsCode())
                NoteSetNames(token);
            if (textBegin == none)
                textBegin = token.begin;
            textEnd = token.end;
            if (!hasCode && token.IsCode()) {
                hasCode = true;
                startLine = line;
            }
            if (token.kind != SqlTokenKind::Word && token.kind != SqlTokenKind::Symbol)
                line += Newlines(buffer, token.begin, token.end);
            lineBlank = false;
        }
        if (again || limit == buffer.size())
            break;
        }
    }
    if (consumed > 0) {
        buffer.erase(0, consumed);
        if (!inDelimiterLine)
            lexer.Drop(consumed);
        if (textBegin != none) {
            textBegin -= consumed;
            textEnd -= consumed;
        }
        delimiterLineBegin -= std::min(delimiterLineBegin, consumed);
        searchedTo -= std::min(searchedTo, consumed);
        consumed = 0;
    }
}
