#include "editor/statement_split.h"

#include <algorithm>

namespace {

// The server's white space between statements (my_isspace of its character sets).
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Index just past the quoted text that opens at text[i]. Inside '...' and "..."
// a backslash escapes the next byte; in all three a doubled quote character
// stands for itself. An unclosed quote runs to the end of the text.
size_t SkipQuoted(const std::string& text, size_t i)
{
    const char quote = text[i];
    const bool escapes = quote != '`';
    for (size_t j = i + 1; j < text.size(); ++j) {
        if (escapes && text[j] == '\\') {
            ++j;
        } else if (text[j] == quote) {
            if (j + 1 < text.size() && text[j + 1] == quote)
                ++j;
            else
                return j + 1;
        }
    }
    return text.size();
}

// "--" starts a comment only when white space or a control character (or the
// end of the text) follows, so "1--2" stays arithmetic.
bool StartsLineComment(const std::string& text, size_t i)
{
    if (text[i] == '#')
        return true;
    if (text[i] != '-' || i + 1 >= text.size() || text[i + 1] != '-')
        return false;
    return i + 2 >= text.size() || static_cast<unsigned char>(text[i + 2]) <= ' ';
}

bool StartsBlockComment(const std::string& text, size_t i)
{
    return text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*';
}

// "/*! ... */" and "/*M! ... */" hold code the server runs.
bool IsExecutableComment(const std::string& text, size_t i)
{
    return text.compare(i, 3, "/*!") == 0 || text.compare(i, 4, "/*M!") == 0;
}

bool HoldsNewline(const std::string& text, size_t from, size_t to)
{
    return std::find(text.begin() + from, text.begin() + to, '\n') != text.begin() + to;
}

int Int(size_t value)
{
    return static_cast<int>(value);
}

std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

}  // namespace

std::vector<SqlStatement> SplitStatementsUtf8(const std::string& text)
{
    std::vector<SqlStatement> statements;
    // The statement being read; starts stay -1 until its first token.
    SqlStatement current;
    int serverStart = -1;
    int start = -1;
    size_t lastTokenEnd = 0;
    bool newlineSeen = false;

    // startIfNone: where a statement without a token of its own (a lone ';',
    // or trailing comments only) starts.
    auto finish = [&](int end, int startIfNone) {
        current.serverStart = serverStart >= 0 ? serverStart : startIfNone;
        current.start = start >= 0 ? start : startIfNone;
        current.end = end;
        statements.push_back(current);
        current = SqlStatement();
        serverStart = -1;
        start = -1;
        newlineSeen = false;
    };

    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsSpace(c)) {
            newlineSeen = newlineSeen || c == '\n';
            ++i;
            continue;
        }
        if (c == ';') {
            finish(Int(i + 1), Int(i));
            ++i;
            continue;
        }
        size_t tokenEnd = i + 1;
        bool code = true;
        if (c == '\'' || c == '"' || c == '`') {
            tokenEnd = SkipQuoted(text, i);
        } else if (StartsLineComment(text, i)) {
            const size_t lineEnd = text.find('\n', i);
            tokenEnd = lineEnd == std::string::npos ? text.size() : lineEnd;
            code = false;
        } else if (StartsBlockComment(text, i)) {
            const size_t close = text.find("*/", i + 2);
            tokenEnd = close == std::string::npos ? text.size() : close + 2;
            code = IsExecutableComment(text, i);
        }
        if (serverStart < 0)
            serverStart = Int(i);
        // A comment on the line of the previous statement's ';' trails that
        // statement; the first statement has no such line.
        const bool trailing = !statements.empty() && !newlineSeen;
        if (start < 0 && (code || !trailing))
            start = Int(i);
        current.hasCode = current.hasCode || code;
        newlineSeen = newlineSeen || HoldsNewline(text, i, tokenEnd);
        lastTokenEnd = tokenEnd;
        i = tokenEnd;
    }
    if (serverStart >= 0)
        finish(Int(lastTokenEnd), serverStart);
    return statements;
}

std::vector<SqlStatement> SplitStatements(const wxString& text)
{
    return SplitStatementsUtf8(Utf8(text));
}

int StatementIndexAt(const std::vector<SqlStatement>& statements, int position)
{
    int found = -1;
    for (size_t i = 0; i < statements.size(); ++i) {
        if (!statements[i].hasCode)
            continue;
        if (found < 0 || statements[i].start <= position)
            found = Int(i);
        if (statements[i].start > position)
            break;
    }
    return found;
}

StatementSpan StatementAtPosition(const wxString& text, int position)
{
    const std::vector<SqlStatement> statements = SplitStatements(text);
    const int index = StatementIndexAt(statements, position);
    if (index < 0)
        return StatementSpan();
    return StatementSpan{statements[index].start, statements[index].end};
}

StatementSpan SentStatementSpan(const wxString& sent, int sentOffset, int index)
{
    const std::vector<SqlStatement> statements = SplitStatements(sent);
    if (index < 0 || index >= Int(statements.size()))
        return StatementSpan();
    const SqlStatement& statement = statements[index];
    return StatementSpan{sentOffset + statement.start, sentOffset + statement.end};
}

int ServerErrorLine(const wxString& message)
{
    const std::string text = Utf8(message);
    size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    size_t digits = end;
    while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9')
        --digits;
    static const std::string atLine = "at line ";
    if (digits == end || end - digits > 9 || digits < atLine.size() ||
        text.compare(digits - atLine.size(), atLine.size(), atLine) != 0)
        return 0;
    return std::stoi(text.substr(digits, end - digits));
}

FailedStatement LocateFailedStatement(const wxString& sent, int sentOffset, int resultsBefore,
                                      const wxString& errorText)
{
    FailedStatement failed;
    const std::string text = Utf8(sent);
    const std::vector<SqlStatement> statements = SplitStatementsUtf8(text);
    if (resultsBefore < 0 || resultsBefore >= Int(statements.size()))
        return failed;
    const SqlStatement& statement = statements[resultsBefore];
    failed.span = StatementSpan{sentOffset + statement.start, sentOffset + statement.end};
    const int serverLine = ServerErrorLine(errorText);
    if (serverLine > 0) {
        // The server counts from serverStart; the span may begin lines later,
        // after comments that trail the previous statement.
        const int skipped = Int(std::count(text.begin() + statement.serverStart,
                                           text.begin() + statement.start, '\n'));
        failed.line = std::max(1, serverLine - skipped);
    }
    return failed;
}
