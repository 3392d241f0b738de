#include "editor/statement_split.h"

#include <algorithm>
#include <cstring>

#include "db/sql_lexer.h"

namespace {

bool HoldsNewline(const std::string& text, const SqlToken& token)
{
    return std::memchr(text.data() + token.begin, '\n', token.Length()) != nullptr;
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

    // The page's text is lexed as UTF-8, whatever encoding it is sent in:
    // every character is whole in it, as it is to a server reading the sent
    // bytes in their own character set.
    SqlLexOptions options;
    options.charset = "utf8mb4";
    ForEachSqlToken(text, options, [&](const SqlToken& token) {
        if (token.kind == SqlTokenKind::Space) {
            newlineSeen = newlineSeen || HoldsNewline(text, token);
            return;
        }
        if (token.kind == SqlTokenKind::Delimiter) {
            finish(Int(token.end), Int(token.begin));
            return;
        }
        const bool code = token.IsCode();
        if (serverStart < 0)
            serverStart = Int(token.begin);
        // A comment on the line of the previous statement's ';' trails that
        // statement; the first statement has no such line.
        const bool trailing = !statements.empty() && !newlineSeen;
        if (start < 0 && (code || !trailing))
            start = Int(token.begin);
        current.hasCode = current.hasCode || code;
        newlineSeen = newlineSeen || HoldsNewline(text, token);
        lastTokenEnd = token.end;
    });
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
    while (end > 0 && IsSqlSpace(text[end - 1]))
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
