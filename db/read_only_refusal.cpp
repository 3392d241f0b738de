#include "db/read_only_refusal.h"

#include <vector>

namespace {

// The start of a statement as the refusal quotes it.
std::string Quoted(const SqlStatementClass& statement)
{
    constexpr std::size_t shown = 60;
    std::string text = statement.text.substr(0, shown);
    if (statement.text.size() > shown)
        text += "...";
    return "\"" + text + "\"";
}

}  // namespace

std::string ReadOnlyReasonOf(const SqlStatementClass& statement)
{
    const std::string what = Quoted(statement);
    switch (statement.escape) {
    case ReadOnlyEscape::None:
        return std::string();
    case ReadOnlyEscape::TransactionMode:
        return what + " would make the session's transactions read-write";
    case ReadOnlyEscape::GlobalSetting:
        return what + " changes a global setting of the server, which a read-only session does not prevent";
    case ReadOnlyEscape::ServerCommand:
        return what + " acts on the whole server (" + statement.keyword +
               "), which a read-only session does not prevent";
    case ReadOnlyEscape::ServerFile:
        return what + " writes a file on the server's host";
    case ReadOnlyEscape::Statistics:
        return what + " rewrites the table's statistics";
    case ReadOnlyEscape::HiddenCode:
        if (statement.keyword == "CALL")
            return what + " runs a procedure, whose body may do what a read-only session does not prevent "
                          "(SET GLOBAL, KILL, FLUSH)";
        return what + " runs a statement that cannot be read before it runs";
    }
    return std::string();
}

std::string ReadOnlyRefusal(std::string_view sql)
{
    for (const bool escapes : {true, false}) {
        SqlLexOptions options;
        options.backslashEscapes = escapes;
        for (const SqlStatementClass& statement : ClassifyStatements(sql, options)) {
            const std::string reason = ReadOnlyReasonOf(statement);
            if (!reason.empty())
                return reason;
        }
    }
    return std::string();
}
